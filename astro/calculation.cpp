// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"

#include "astro/logging.h"
#include "astro/primitives.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

namespace astro {

namespace {

// A name's position in this list becomes m_bodyIndex, which is passed to the library as the body.
// setBody accepts only these names.
const char* const BodyNames[] = {"sun",     "moon",   "mercury", "venus",   "mars",
                                 "jupiter", "saturn", "uranus",  "neptune", "pluto"};

// The live calculations: a lease is taken only while its calculation is listed, so a
// worker never reaches into one whose destructor has begun.
std::mutex liveMutex;
// This is a function-local static built on first use. It is read and changed only while liveMutex
// is held.
QSet<const Calculation*>& live()
{
    static QSet<const Calculation*> set;
    return set;
}

} // namespace

// The check and the entry happen under liveMutex, so the destructor cannot unlist the object
// between them. The lease is empty for a null pointer, an unlisted or stopping calculation, or a
// tracker that refuses entry.
Calculation::Lease Calculation::lease(const QPointer<Calculation>& calculation)
{
    std::lock_guard<std::mutex> lock(liveMutex);
    Lease lease;
    Calculation* c = calculation.data();
    if (c == nullptr || !live().contains(c) || c->m_stopping.load()) {
        return lease;
    }
    // The ticket is what holds the calculation: the destructor's closeAndWait waits until every
    // ticket is released.
    lease.m_ticket = c->m_tasks.enter();
    if (lease.m_ticket) {
        lease.m_calculation = c;
    }
    return lease;
}

Calculation::Calculation(QObject* parent) : QObject(parent)
{
    {
        std::lock_guard<std::mutex> lock(liveMutex);
        // The object is listed before anything else, so leases can be taken from the start.
        live().insert(this);
    }
    if (auto* app = QCoreApplication::instance()) {
        // Quitting must not wait for a long search that nobody will see.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // The tracker is closed here but not waited on. Running tasks see m_stopping and end
            // early, and the waiting is left to the destructor.
            m_stopping = true;
            m_tasks.close();
        });
    }
}

Calculation::~Calculation()
{
    {
        // The object is unlisted first so that no new lease starts. After that the stop flag goes
        // up and the destructor waits for the leases already held.
        std::lock_guard<std::mutex> lock(liveMutex);
        live().remove(this);
    }
    m_stopping = true;
    m_tasks.closeAndWait();
}

QString Calculation::body() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bodyName;
}

void Calculation::setBody(const QString& name)
{
    // The name is normalised before the comparison: " Moon " becomes "moon". If that equals the
    // current name, the function returns without a signal.
    const QString n = name.trimmed().toLower();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bodyName == n) {
            return;
        }
        int index = -1;
        for (int i = 0; i < int(std::size(BodyNames)); ++i) {
            if (n == QLatin1String(BodyNames[i])) {
                index = i;
                break;
            }
        }
        // An unknown name leaves the body unchanged and emits nothing.
        if (index < 0) {
            qCWarning(lcAstro).noquote() << QStringLiteral("invalid body '%1'").arg(name);
            return;
        }
        m_bodyIndex = index;
        m_bodyName = n;
    }
    // The signal is emitted after the lock is released, so a slot that calls body() does not block
    // on the non-recursive mutex.
    emit bodyChanged(n);
}

CalculationMethod Calculation::method() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_method;
}

void Calculation::setMethod(const CalculationMethod& method)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_method == method) {
            return;
        }
        m_method = method;
    }
    emit methodChanged(method);
}

Position Calculation::observer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observer;
}

void Calculation::setObserver(const Position& observer)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_observer == observer) {
            return;
        }
        m_observer = observer;
    }
    emit observerChanged(observer);
    // Both signals fire on every change. The vector form narrows each coordinate to float.
    emit observerVectorChanged(QVector3D(float(observer.x()), float(observer.y()), float(observer.z())));
}

QVector3D Calculation::observerVector() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QVector3D(float(m_observer.x()), float(m_observer.y()), float(m_observer.z()));
}

void Calculation::setObserverVector(const QVector3D& vector)
{
    // The float components are widened to double. The equality check in setObserver therefore
    // compares these widened values.
    setObserver(Position(double(vector.x()), double(vector.y()), double(vector.z())));
}

Position Calculation::position(double jd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Position result;
    // The body and the observer must not change while the library computes, so the call runs under
    // the lock.
    computePosition(m_bodyIndex, jd, m_observer, result);
    return result;
}

Position Calculation::position(const QDateTime& time)
{
    // Each QDateTime form converts to a Julian day and takes the double path.
    return position(julianDayFromLocalTime(time));
}

Phenomena Calculation::phenomena(double jd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Phenomena result;
    computePhenomena(m_bodyIndex, jd, m_observer, result);
    return result;
}

Phenomena Calculation::phenomena(const QDateTime& time)
{
    return phenomena(julianDayFromLocalTime(time));
}

// The caller must already hold m_mutex. The phase comes from the body's and the Sun's longitudes,
// both seen from the same observer.
double Calculation::phaseUnlocked(long body, double jd, const Position& observer)
{
    Position bodyPosition;
    Position sunPosition;
    computePosition(body, jd, observer, bodyPosition);
    computePosition(Planet::SUN, jd, observer, sunPosition);
    return astro::phase(bodyPosition.longitude(), sunPosition.longitude());
}

double Calculation::phase(double jd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return phaseUnlocked(m_bodyIndex, jd, m_observer);
}

double Calculation::phase(const QDateTime& time)
{
    return phase(julianDayFromLocalTime(time));
}

double Calculation::ayanamsa(double jd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    double result = 0.0;
    // This call depends on neither the body nor the observer, but it still runs under the mutex
    // like every other library call.
    computeAyanamsa(jd, result);
    return result;
}

double Calculation::ayanamsa(const QDateTime& time)
{
    return ayanamsa(julianDayFromLocalTime(time));
}

int Calculation::zodiac(double jd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Position p;
    // The position and the ayanamsa are computed under one lock, so both belong to the same jd and
    // observer.
    computePosition(m_bodyIndex, jd, m_observer, p);
    double a = 0.0;
    computeAyanamsa(jd, a);
    return astro::zodiac(p.longitude(), a);
}

int Calculation::zodiac(const QDateTime& time)
{
    return zodiac(julianDayFromLocalTime(time));
}

bool Calculation::limbAngles(double jd, double& brightLimb, double& parallactic)
{
    // This always uses the Moon and the Sun, whatever body is selected.
    Position moon;
    Position sun;
    Position observer;
    bool ok = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The observer is copied under the lock, so the unlocked angle arithmetic below uses the
        // same observer as the library calls.
        observer = m_observer;
        ok &= computeEquatorial(Planet::MOON, jd, observer, moon);
        ok &= computeEquatorial(Planet::SUN, jd, observer, sun);
    }
    brightLimb = brightLimbAngle(sun.x(), sun.y(), moon.x(), moon.y());
    // The hour angle, in degrees, is the sidereal time plus the observer's longitude minus the
    // Moon's equatorial x.
    const double hourAngle = siderealTimeDegrees(jd) + observer.longitude() - moon.x();
    parallactic = parallacticAngle(hourAngle, moon.y(), observer.latitude());
    // Both angles are written even when a library call failed; only the return value reports the
    // failure.
    return ok;
}

bool Calculation::eventTime(Event event, double jd, double& result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (event) {
    case Event::Rising:
        return computeRising(m_bodyIndex, jd, m_observer, result);
    case Event::Setting:
        return computeSetting(m_bodyIndex, jd, m_observer, result);
    case Event::UpperTransit:
        return computeUpperTransit(m_bodyIndex, jd, m_observer, result);
    case Event::LowerTransit:
        return computeLowerTransit(m_bodyIndex, jd, m_observer, result);
    }
    // This line is reached only for a value outside the four events, and result is left untouched.
    return false;
}

QDateTime Calculation::eventTime(Event event, const QDateTime& time)
{
    double jd = 0.0;
    if (!eventTime(event, julianDayFromLocalTime(time), jd)) {
        // A failed search gives a null QDateTime, while the double forms return a number.
        return QDateTime();
    }
    return localTimeFromJulianDay(jd);
}

double Calculation::eventValue(Event event, double jd)
{
    double result = 0.0;
    // The success flag is discarded, and result starts at 0. The caller gets 0 when the library
    // wrote nothing.
    eventTime(event, jd, result);
    return result;
}

double Calculation::nextRisingTime(double jd)
{
    return eventValue(Event::Rising, jd);
}

QDateTime Calculation::nextRisingTime(const QDateTime& time)
{
    return eventTime(Event::Rising, time);
}

double Calculation::nextSettingTime(double jd)
{
    return eventValue(Event::Setting, jd);
}

QDateTime Calculation::nextSettingTime(const QDateTime& time)
{
    return eventTime(Event::Setting, time);
}

double Calculation::upperTransitTime(double jd)
{
    return eventValue(Event::UpperTransit, jd);
}

QDateTime Calculation::upperTransitTime(const QDateTime& time)
{
    return eventTime(Event::UpperTransit, time);
}

double Calculation::lowerTransitTime(double jd)
{
    return eventValue(Event::LowerTransit, jd);
}

QDateTime Calculation::lowerTransitTime(const QDateTime& time)
{
    return eventTime(Event::LowerTransit, time);
}

} // namespace astro
