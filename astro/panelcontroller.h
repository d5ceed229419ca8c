// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTime>
#include <QTimer>

#include <deque>
#include <functional>

namespace astro {

class Calculation;
class Ephemeris;

// The lunar panel's state: the instant shown, whether it follows the clock, and the record
// computed for it. The view binds to these and calls the actions; it keeps no copy.
//
// An answer is matched to its request by number, never by its instant: a record computed
// for the same instant but an older place, or for an instant asked for before, is dropped.
class PanelController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(astro::Calculation* calculation READ calculation WRITE setCalculation NOTIFY
                   calculationChanged)
    // Writing it jumps there (a phase date, a void period, a search result): the clock is no
    // longer followed, and the exact instant is kept, seconds included.
    Q_PROPERTY(QDateTime dateTime READ dateTime WRITE jumpTo NOTIFY dateTimeChanged)
    Q_PROPERTY(bool now READ now WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(astro::Ephemeris* entry READ entry NOTIFY entryChanged)
    // Only a request that takes longer than a moment shows as busy, so the minute's refresh
    // swaps values without a spinner.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The time as the field shows it, and why the last step or typed time was moved or refused.
    Q_PROPERTY(QString text READ text NOTIFY dateTimeChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
public:
    static constexpr int BusyDelayMs = 300;

    explicit PanelController(QObject* parent = nullptr);
    ~PanelController() override;

    Calculation* calculation() const { return m_calculation; }
    void setCalculation(Calculation* calculation);
    QDateTime dateTime() const { return m_dateTime; }
    bool now() const { return m_now; }
    void setNow(bool now);
    Ephemeris* entry() const { return m_entry; }
    bool busy() const { return m_busy; }
    QString text() const;
    QString hint() const { return m_hint; }

    // The field's format; typed text is read in the same form (blanks around "/" allowed).
    static QString format();
    // The instant of these local fields; a time the clocks skip reads with the offset before
    // the change, so it lands as far past it as the clocks jumped (02:30 becomes 03:30, a
    // skipped day the next one). skipped tells whether that happened.
    static QDateTime resolveLocal(const QDate& date, const QTime& clock, bool* skipped = nullptr);

    // Test seam: the wall clock read for "Now" (default: the system's).
    void setClock(std::function<QDateTime()> clock);

    Q_INVOKABLE void jumpTo(const QDateTime& time);
    // Calendar days at the wall-clock time the user chose, wherever it exists.
    Q_INVOKABLE void stepDays(int days);
    Q_INVOKABLE void stepHours(int hours);
    // The same wall-clock time on another day (the calendar's selected day).
    Q_INVOKABLE void showDay(const QDate& day);
    Q_INVOKABLE void followClock() { setNow(true); }
    // Typed text: taken when it reads as a date and time in the computed years, else refused
    // (false) and the shown time stays.
    Q_INVOKABLE bool enter(const QString& text);
    // Asks for the record again (a new place).
    Q_INVOKABLE void refresh();

signals:
    void calculationChanged();
    void dateTimeChanged();
    void nowChanged();
    void entryChanged();
    void busyChanged();
    void hintChanged();

private:
    static QString skippedHint(const QDate& date, const QTime& clock, const QDateTime& shown);
    QDateTime currentMinute() const;
    void tick();
    void armMinuteTimer();
    // Moves to time; user moves switch "Now" off. Returns false when time is out of range.
    bool move(const QDateTime& time, bool fromClock);
    void setHint(const QString& hint);
    void setBusy(bool busy);
    void take(Ephemeris* record);

    QPointer<Calculation> m_calculation;
    QDateTime m_dateTime;
    // The wall-clock time the user chose; day steps keep it even where a day lacks it.
    QTime m_wallClock;
    bool m_now = false;
    Ephemeris* m_entry = nullptr;
    bool m_busy = false;
    QString m_hint;
    qulonglong m_request = 0;
    // This controller's requests still to be answered, oldest first: answers come in order, and
    // another receiver's records (a calculation may be shared) are not ours to delete.
    std::deque<qulonglong> m_asked;
    bool m_pending = false;
    std::function<QDateTime()> m_clock;
    QTimer m_minuteTimer;
    QTimer m_busyTimer;
    QMetaObject::Connection m_answers;
};

} // namespace astro
