// SPDX-License-Identifier: AGPL-3.0-or-later
// The panel's controller and the session's couplings, headless: steps over the nights the
// clocks change and over a skipped day, typed text, the end of the years, the clock, and
// answers matched to their requests.
#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/ephemeris.h"
#include "astro/metatypes.h"
#include "astro/panelcontroller.h"
#include "astro/primitives.h"
#include "astro/session.h"
#include "tests/common/testzone.h"

#include <QtTest>

using namespace astro;

namespace {

const QString Fmt = QStringLiteral("yyyy-MM-dd hh:mm");

QDateTime at(const QString& text)
{
    const QDateTime t = QDateTime::fromString(text, Fmt);
    return localDateTime(t.date(), t.time());
}

} // namespace

class PanelControllerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerMetaTypes(); }

    // start; action ("days", "hours", "type"); argument; what is shown after; whether a hint
    // says why the time differs from the one asked for. Rows run only in their zone.
    void steps_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("hint");
        const QString berlin = QStringLiteral("Europe/Berlin");
        const QString apia = QStringLiteral("Pacific/Apia");
        QTest::newRow("day into the skipped hour") << berlin << "2027-03-27 02:30" << "days" << "1" << "2027-03-28 03:30" << true;
        QTest::newRow("day back into the skipped hour") << berlin << "2027-03-29 02:30" << "days" << "-1" << "2027-03-28 03:30" << true;
        QTest::newRow("day out of summer time") << berlin << "2027-10-30 12:00" << "days" << "1" << "2027-10-31 12:00" << false;
        QTest::newRow("day after 2037") << berlin << "2041-03-30 02:30" << "days" << "1" << "2041-03-31 03:30" << true;
        QTest::newRow("hour over the change") << berlin << "2027-03-28 01:30" << "hours" << "1" << "2027-03-28 03:30" << false;
        QTest::newRow("typed skipped hour") << berlin << "2027-03-01 10:00" << "type" << "03/28/2027 02:30" << "2027-03-28 03:30" << true;
        QTest::newRow("typed with blanks") << berlin << "2027-03-01 10:00" << "type" << " 3 / 5 / 2027 7:05 " << "2027-03-05 07:05" << false;
        QTest::newRow("last minute computed") << berlin << "2027-03-01 10:00" << "type" << "12/31/3000 23:59" << "3000-12-31 23:59" << false;
        QTest::newRow("past the years: typed") << berlin << "2027-03-01 10:00" << "type" << "01/01/3001 00:00" << "2027-03-01 10:00" << true;
        QTest::newRow("past the years: a step") << berlin << "3000-12-31 12:00" << "days" << "1" << "3000-12-31 12:00" << true;
        QTest::newRow("not a date") << berlin << "2027-03-01 10:00" << "type" << "soon" << "2027-03-01 10:00" << true;
        QTest::newRow("no such day") << berlin << "2027-03-01 10:00" << "type" << "02/30/2027 10:00" << "2027-03-01 10:00" << true;
        QTest::newRow("other formats stay refused") << berlin << "2027-03-01 10:00" << "type" << "2027-03-05 07:05" << "2027-03-01 10:00" << true;
        QTest::newRow("over the skipped day") << apia << "2011-12-29 12:00" << "days" << "1" << "2011-12-31 12:00" << false;
        QTest::newRow("back over the skipped day") << apia << "2011-12-31 12:00" << "days" << "-1" << "2011-12-29 12:00" << false;
        QTest::newRow("typed skipped day") << apia << "2011-12-20 08:00" << "type" << "12/30/2011 08:00" << "2011-12-31 08:00" << true;
    }

    void steps()
    {
        QFETCH(QString, zone);
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(QString, argument);
        QFETCH(QString, shown);
        QFETCH(bool, hint);
        if (testZone() != zone) {
            QSKIP("a row for another zone");
        }
        PanelController panel;
        QSignalSpy nowChanges(&panel, &PanelController::nowChanged);
        panel.jumpTo(at(start));
        QCOMPARE(panel.dateTime().toString(Fmt), start);
        QVERIFY(!panel.now());
        QCOMPARE(nowChanges.count(), 1);

        QSignalSpy moves(&panel, &PanelController::dateTimeChanged);
        if (action == QLatin1String("days")) {
            panel.stepDays(argument.toInt());
        } else if (action == QLatin1String("hours")) {
            panel.stepHours(argument.toInt());
        } else {
            QCOMPARE(panel.enter(argument), shown != start);
        }
        QCOMPARE(panel.dateTime().toString(Fmt), shown);
        QCOMPARE(moves.count(), shown == start ? 0 : 1);
        QCOMPARE(!panel.hint().isEmpty(), hint);
        // The shown instant is a real one: it reads back as the same wall-clock time.
        QCOMPARE(exactLocalTime(panel.dateTime().toUTC()).toString(Fmt), shown);
    }

    // The wall-clock time chosen survives a day that lacks it.
    void wallClockKeptPastSkippedHour()
    {
        if (testZone() != QLatin1String("Europe/Berlin")) {
            QSKIP("Berlin's change");
        }
        PanelController panel;
        panel.jumpTo(at(QStringLiteral("2027-03-27 02:30")));
        panel.stepDays(1);
        QCOMPARE(panel.dateTime().toString(Fmt), QStringLiteral("2027-03-28 03:30"));
        panel.stepDays(1);
        QCOMPARE(panel.dateTime().toString(Fmt), QStringLiteral("2027-03-29 02:30"));
        QVERIFY(panel.hint().isEmpty());
        panel.showDay(QDate(2027, 3, 28));
        QCOMPARE(panel.dateTime().toString(Fmt), QStringLiteral("2027-03-28 03:30"));
    }

    // "Now" shows the clock's minute and moves when the minute does; any move of the user's
    // stops it, refused text too.
    void followsTheClock()
    {
        // Near the end of a minute, so the wake-up at the next one comes at once.
        QDateTime clock = at(QStringLiteral("2026-12-13 10:15")).addMSecs(59800);
        PanelController panel;
        panel.setClock([&clock] { return clock; });
        QVERIFY(panel.now());
        QCOMPARE(panel.dateTime().toString(Fmt), QStringLiteral("2026-12-13 10:15"));
        QCOMPARE(panel.dateTime().time().second(), 0);

        QSignalSpy moves(&panel, &PanelController::dateTimeChanged);
        clock = clock.addSecs(5);
        QVERIFY(QTest::qWaitFor([&] { return moves.count() == 1; }, 5000));
        QCOMPARE(panel.dateTime().toString(Fmt), QStringLiteral("2026-12-13 10:16"));

        QVERIFY(!panel.enter(QStringLiteral("soon")));
        QVERIFY(!panel.now());
        QCOMPARE(panel.dateTime().toString(Fmt), QStringLiteral("2026-12-13 10:16"));
        panel.followClock();
        QVERIFY(panel.now());
        QVERIFY(panel.hint().isEmpty());
    }

    // A jump keeps the exact instant (a phase's second), so the record is the phase's own.
    void jumpKeepsSeconds()
    {
        PanelController panel;
        const QDateTime exact = at(QStringLiteral("2026-11-24 15:53")).addSecs(37);
        panel.jumpTo(exact);
        QCOMPARE(panel.dateTime(), exact);
        QCOMPARE(panel.text(), QStringLiteral("11 / 24 / 2026 15:53"));
    }

    // A record computed for the old place (or an older instant) never shows: answers are
    // matched by request, and only the newest request's record is taken.
    void answersMatchedByRequest()
    {
        Calculation calculation;
        calculation.setBody(QStringLiteral("moon"));
        calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
        PanelController panel;
        panel.jumpTo(at(QStringLiteral("2026-12-13 10:15")));
        QSignalSpy entries(&panel, &PanelController::entryChanged);
        panel.setCalculation(&calculation);
        // The same instant for another place, asked before the first answer arrives.
        calculation.setObserverVector(QVector3D(-74.0f, 40.7f, 0));
        panel.refresh();
        QVERIFY(QTest::qWaitFor([&] { return panel.entry() != nullptr; }, 30000));
        // Give the superseded answer time to arrive too, then check it was not shown.
        QTest::qWait(200);
        QCOMPARE(entries.count(), 1);
        QVERIFY(panel.entry()->request() > 1);
        QVERIFY(!panel.busy());
    }

    // Two controllers on one calculation keep their own records.
    void sharedCalculation()
    {
        Calculation calculation;
        calculation.setBody(QStringLiteral("moon"));
        PanelController a;
        PanelController b;
        a.jumpTo(at(QStringLiteral("2026-12-13 10:15")));
        b.jumpTo(at(QStringLiteral("2026-12-20 10:15")));
        a.setCalculation(&calculation);
        b.setCalculation(&calculation);
        QVERIFY(QTest::qWaitFor([&] { return a.entry() && b.entry(); }, 30000));
        QTest::qWait(100);
        QCOMPARE(a.entry()->time().date(), QDate(2026, 12, 13));
        QCOMPARE(b.entry()->time().date(), QDate(2026, 12, 20));
    }

    // The panel's day selects that day in the calendar and shows its month; the minute ticks
    // leave a browsed month alone; a day chosen in the calendar moves the panel there at its
    // wall-clock time.
    void sessionCouplings()
    {
        Session session;
        PanelController* panel = session.panel();
        CalendarModel* calendar = session.calendar();
        panel->jumpTo(at(QStringLiteral("2027-03-27 02:30")));
        QCOMPARE(calendar->selectedDate(), QDate(2027, 3, 27));
        QCOMPARE(calendar->activeMonth(), QDate(2027, 3, 1));

        // Browsing another month; a move within the same day leaves it alone.
        calendar->setActiveMonth(QDate(2027, 6, 1));
        panel->stepHours(1);
        QCOMPARE(calendar->activeMonth(), QDate(2027, 6, 1));

        calendar->setSelectedDate(QDate(2027, 3, 28));
        QCOMPARE(panel->dateTime().date(), QDate(2027, 3, 28));
        QCOMPARE(calendar->activeMonth(), QDate(2027, 3, 1));
        QSignalSpy selections(calendar, &CalendarModel::selectedDateChanged);
        panel->stepDays(1);
        QCOMPARE(calendar->selectedDate(), QDate(2027, 3, 29));
        QCOMPARE(selections.count(), 1);
    }
};

QTEST_GUILESS_MAIN(PanelControllerTest)
#include "tst_panelcontroller.moc"
