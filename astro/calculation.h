// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "common/tasktracker.h"
#include "astro/types.h"

#include <QDateTime>
#include <mutex>
#include <QObject>
#include <QPointer>
#include <QVector3D>
#include <QVector>

#include <atomic>

namespace astro {

class Ephemeris;

// One body and one observer, shared by the lunar panel, the calendar and the search.
// Every library call that depends on the body or the observer runs under the mutex.
class Calculation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(CalculationMethod method READ method WRITE setMethod NOTIFY methodChanged)
    Q_PROPERTY(Position observer READ observer WRITE setObserver NOTIFY observerChanged)
    Q_PROPERTY(QVector3D observerVector READ observerVector WRITE setObserverVector NOTIFY
                   observerVectorChanged)
public:
    explicit Calculation(QObject* parent = nullptr);
    ~Calculation() override;

    QString body() const;
    void setBody(const QString& name);
    CalculationMethod method() const;
    void setMethod(const CalculationMethod& method);
    Position observer() const;
    void setObserver(const Position& observer);
    QVector3D observerVector() const;
    void setObserverVector(const QVector3D& vector);

    Position position(double jd);
    Position position(const QDateTime& time);
    Phenomena phenomena(double jd);
    Phenomena phenomena(const QDateTime& time);
    double phase(double jd);
    double phase(const QDateTime& time);
    double ayanamsa(double jd);
    double ayanamsa(const QDateTime& time);
    int zodiac(double jd);
    int zodiac(const QDateTime& time);

    // The double forms return the library's value; the QDateTime forms are null when the
    // library finds no such event (a Moon that does not rise at high latitudes).
    double nextRisingTime(double jd);
    QDateTime nextRisingTime(const QDateTime& time);
    double nextSettingTime(double jd);
    QDateTime nextSettingTime(const QDateTime& time);
    double upperTransitTime(double jd);
    QDateTime upperTransitTime(const QDateTime& time);
    double lowerTransitTime(double jd);
    QDateTime lowerTransitTime(const QDateTime& time);

    double lunarPhaseTime(double jd, double target, unsigned int steps, bool backward);
    double previousLunarPhaseTime(double jd, double target, unsigned int steps);
    double nextLunarPhaseTime(double jd, double target, unsigned int steps);
    QDateTime previousLunarPhaseTime(const QDateTime& time, double target, unsigned int steps);
    QDateTime nextLunarPhaseTime(const QDateTime& time, double target, unsigned int steps);

    // The Moon's bright limb seen from the observer at jd (see Ephemeris): its position angle
    // and the parallactic angle, in degrees; false if a library call failed.
    bool limbAngles(double jd, double& brightLimb, double& parallactic);

    static bool isAspect(double longitude, const QVector<double>& longitudes);
    void voidOfCourseEnds(const QDateTime& from, const QDateTime& to, QVector<QDateTime>& ends,
                          const std::atomic<bool>& cancel);
    // The literal scan of every hour and every minute of a changing hour; voidOfCourseEnds
    // must return exactly its result.
    void voidOfCourseEndsByHours(const QDateTime& from, const QDateTime& to,
                                 QVector<QDateTime>& ends, const std::atomic<bool>& cancel);
    VoidOfCourse voidOfCourse(const QDateTime& end);
    // The literal minute-by-minute backward scan; voidOfCourse must return exactly its result.
    VoidOfCourse voidOfCourseByMinutes(const QDateTime& end);

    // Records arrive in the order asked; a request still waiting when a newer one comes is
    // dropped, so the newest request's record arrives last. beginEphemeris is paired with
    // ephemerisCalculated for every request that runs (none after quit or destruction).
    // Returns the request's number, which its record carries (Ephemeris::request).
    Q_INVOKABLE qulonglong fullEphemeris(const QDateTime& time);

    // Raised on quit or destruction: long searches end early and no result is emitted.
    bool isStopping() const { return m_stopping.load(); }

    // Another object's background task uses a calculation through a lease: while the lease
    // lives the calculation is not destroyed (its destructor waits, after raising the stop
    // flag). An empty lease means the calculation is gone or going.
    class Lease
    {
    public:
        Lease() = default;
        explicit operator bool() const { return m_calculation != nullptr; }
        Calculation* operator->() const { return m_calculation; }
        Calculation* get() const { return m_calculation; }

    private:
        friend class Calculation;
        Calculation* m_calculation = nullptr;
        quillaret::TaskTracker::Ticket m_ticket;
    };
    static Lease lease(const QPointer<Calculation>& calculation);

signals:
    void bodyChanged(QString body);
    void methodChanged(CalculationMethod method);
    void observerChanged(Position observer);
    void observerVectorChanged(QVector3D observerVector);
    void beginEphemeris();
    void ephemerisCalculated(Ephemeris* ephe);

private:
    enum class Event { Rising, Setting, UpperTransit, LowerTransit };
    bool eventTime(Event event, double jd, double& result);
    QDateTime eventTime(Event event, const QDateTime& time);
    // The library's value even when it found no event (0 when it wrote none).
    double eventValue(Event event, double jd);
    double phaseUnlocked(long body, double jd, const Position& observer);
    // The Moon's longitude and the nine others' at t; false if a library call failed.
    // The body's sign at t and the degrees left to the next; false when that cannot bound
    // the motion (a failed library call, or a body other than the Moon).
    bool signAt(const QDateTime& t, int& sign, double& toNext);
    bool bodyLongitude(int body, double jd, double& longitude);
    QDateTime firstMinuteOfSign(const QDateTime& t, int sign, double past, bool sure,
                                int& entered);
    bool aspectLongitudes(const QDateTime& t, double& moon, QVector<double>& others);
    void fullEphemerisAsync(const QDateTime& time, qulonglong request);

    mutable std::mutex m_mutex;
    int m_bodyIndex = Planet::MOON;
    QString m_bodyName = QStringLiteral("moon");
    CalculationMethod m_method;
    Position m_observer;

    std::atomic<bool> m_stopping{false};
    std::atomic<qulonglong> m_ephemerisRequests{0};
    quillaret::TaskTracker m_tasks;
    // Full ephemerides one at a time, and only the newest waiting one: the panel shows the
    // record of the last instant asked for, and it arrives last.
    quillaret::SerialQueue m_ephemerisQueue{m_tasks};
};

} // namespace astro
