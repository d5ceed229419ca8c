// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <functional>

namespace astro {

class CalendarEntry;
class CalendarModel;

// The shown month as 42 rows of plain values, one per day that exists in the local zone, from
// the Monday that opens the grid on. The calendar model owns the state (the month, the
// selected day, the records); this adapts it for a view, which then keeps no date of its own.
class MonthGrid : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(astro::CalendarModel* calendar READ calendar WRITE setCalendar NOTIFY
                   calendarChanged)
    // The first of the shown month at local noon, and its name and year.
    Q_PROPERTY(QDateTime month READ month NOTIFY monthChanged)
    Q_PROPERTY(QString title READ title NOTIFY monthChanged)
    // Every row holds what the newest computation has for its day, void periods included.
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged)
public:
    enum Role {
        DayRole = Qt::UserRole + 1, // QDateTime at local noon
        DayNumberRole,
        InMonthRole,
        TodayRole,
        SelectedRole,
        HasRecordRole, // false past the computed range and until the day's record arrives
        CurrentRole,   // the row's values belong to the newest computation
        FirstLunarDayRole,
        SecondLunarDayRole,
        FirstZodiacRole,
        SecondZodiacRole,
        VoidStartRole,
        VoidEndRole,
        VoidZodiacRole, // -1 without a period starting that day
    };
    Q_ENUM(Role)

    static constexpr int Rows = 42;

    explicit MonthGrid(QObject* parent = nullptr);
    ~MonthGrid() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    CalendarModel* calendar() const { return m_calendar.data(); }
    void setCalendar(CalendarModel* calendar);
    QDateTime month() const;
    QString title() const;
    bool complete() const { return m_complete; }
    QDate day(int row) const;

    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // Shows the month of today.
    Q_INVOKABLE void today();
    // Selects the row's day; a day of another month shows that month.
    Q_INVOKABLE void select(int row);

    // Where "today" comes from (the system clock unless a test sets another).
    void setClock(std::function<QDateTime()> clock);
    // Milliseconds from now to the first instant of the next day that exists.
    static qint64 msecsToNextDay(const QDateTime& now);

signals:
    void calendarChanged(astro::CalendarModel* calendar);
    void monthChanged();
    void completeChanged(bool complete);

private:
    struct Row
    {
        QDate day;
        bool hasRecord = false;
        qlonglong version = 0;
        int firstLunarDay = 0;
        int secondLunarDay = 0;
        int firstZodiac = -1;
        int secondZodiac = -1;
        QDateTime voidStart;
        QDateTime voidEnd;
        int voidZodiac = -1;
    };

    void showMonth(const QDate& month);
    void takeEntry(const CalendarEntry& entry);
    void takeVersion(qlonglong version);
    void takeSelected();
    void armMidnight();
    void updateToday();
    bool isCurrent(const Row& row) const;
    int rowOf(const QDate& day) const;
    void changedRow(int row, const QVector<int>& roles = {});
    void changedAll(const QVector<int>& roles = {});
    void updateComplete();

    QPointer<CalendarModel> m_calendar;
    QVector<QMetaObject::Connection> m_connections;
    QDate m_month;
    QDate m_selected;
    QDate m_today;
    QVector<Row> m_rows;
    qlonglong m_version = 0;     // of the newest computation announced
    qlonglong m_completed = -1;  // the last computation that ran to its end
    bool m_complete = false;
    std::function<QDateTime()> m_clock;
    QTimer m_midnight;
};

} // namespace astro
