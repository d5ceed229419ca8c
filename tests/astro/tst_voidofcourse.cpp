// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/calculation.h"
#include "astro/primitives.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace astro;

class VoidOfCourseTest : public QObject
{
    Q_OBJECT
private slots:
    // Library set-up once, before every other slot.
    void initTestCase() { init(); }
    void isAspect_data();
    void isAspect();
    void signChanges();
    void windowWithoutChangeAppendsNothing();
    void stopFlagEndsTheScan();
    void voidPeriodEndsAtTheLastAspect();
    void invalidInstantsGiveNoPeriod();
    void fastSearchEqualsMinuteScan_data();
    void fastSearchEqualsMinuteScan();

private:
    QVector<double> longitudesAt(Calculation& calculation, const QDateTime& t, double& moon);
};

void VoidOfCourseTest::isAspect_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QVector<double>>("others");
    QTest::addColumn<bool>("aspect");
    // The rows bound the orb: 0.005 and 0.009 degrees from an exact aspect count, 0.011 and 0.02
    // do not, and the limit itself is excluded.
    QTest::newRow("sextile inside orb") << 100.0 << QVector<double>{40.005} << true;
    QTest::newRow("sextile outside orb") << 100.0 << QVector<double>{40.02} << false;
    // Separations above 180 are folded: 190.005 - 10 = 180.005 is an opposition 0.005 off.
    QTest::newRow("opposition folded") << 10.0 << QVector<double>{190.005} << true;
    // The separation is taken around the circle: 359.995 and 0.001 are 0.006 apart.
    QTest::newRow("conjunction across 0") << 359.995 << QVector<double>{0.001} << true;
    QTest::newRow("square") << 0.0 << QVector<double>{270.009} << true;
    QTest::newRow("trine") << 0.0 << QVector<double>{119.991} << true;
    // Only conjunction, sextile, square, trine and opposition are counted; 30 and 150 degrees give
    // false.
    QTest::newRow("semi-sextile is none") << 0.0 << QVector<double>{30.0} << false;
    QTest::newRow("quincunx is none") << 0.0 << QVector<double>{150.0} << false;
    QTest::newRow("orb is strict") << 0.0 << QVector<double>{60.011} << false;
    // Any one of the others in orb is enough.
    QTest::newRow("second of several") << 0.0 << QVector<double>{45.0, 179.995} << true;
    QTest::newRow("empty") << 12.0 << QVector<double>{} << false;
}

void VoidOfCourseTest::isAspect()
{
    QFETCH(double, longitude);
    QFETCH(QVector<double>, others);
    QFETCH(bool, aspect);
    QCOMPARE(Calculation::isAspect(longitude, others), aspect);
}

void VoidOfCourseTest::signChanges()
{
    Calculation calculation;
    // The vector holds longitude, latitude and altitude, in the order also used by
    // setObserverVector below.
    calculation.setObserverVector(QVector3D(13.405f, 52.52f, 0));
    // A start that is not on a whole hour: the minute grid counts from it.
    const QDateTime from(QDate(2026, 12, 1), QTime(0, 17));
    QVector<QDateTime> ends{QDateTime(QDate(2000, 1, 1), QTime(0, 0))}; // appended to, not cleared
    const std::atomic<bool> cancel{false};
    // Ten days hold four or five sign changes of the Moon.
    calculation.voidOfCourseEnds(from, from.addDays(10), ends, cancel);
    QCOMPARE(ends.first(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    ends.removeFirst();
    // The Moon changes sign every 2.3 days or so.
    QVERIFY2(ends.size() >= 4 && ends.size() <= 5, qPrintable(QString::number(ends.size())));
    for (const QDateTime& end : ends) {
        // Each end is the first minute of the new sign: one minute earlier the sign differs.
        QVERIFY(calculation.zodiac(end) != calculation.zodiac(end.addSecs(-60)));
        // Ends lie on the minute grid counted from from, so a start at 00:17 gives ends at 17
        // minutes past some hour plus whole minutes.
        QCOMPARE(from.secsTo(end) % 60, 0);
        // The Moon moves forward through the signs, so the new sign follows the old, with 11
        // wrapping to 0.
        QCOMPARE((calculation.zodiac(end.addSecs(-60)) + 1) % 12, calculation.zodiac(end));
    }
}

void VoidOfCourseTest::windowWithoutChangeAppendsNothing()
{
    Calculation calculation;
    const QDateTime from(QDate(2026, 12, 1), QTime(0, 0));
    QVector<QDateTime> ends;
    const std::atomic<bool> cancel{false};
    calculation.voidOfCourseEnds(from, from.addDays(6), ends, cancel);
    QVERIFY(ends.size() >= 2);
    // Between two changes the sign holds.
    QVector<QDateTime> none;
    // From an hour after one change to an hour before the next no change occurs, so nothing is
    // appended.
    calculation.voidOfCourseEnds(ends[0].addSecs(3600), ends[1].addSecs(-3600), none, cancel);
    QVERIFY(none.isEmpty());
}

void VoidOfCourseTest::stopFlagEndsTheScan()
{
    Calculation calculation;
    const QDateTime from(QDate(2026, 12, 1), QTime(0, 0));
    QVector<QDateTime> ends;
    // With the flag already set, the scan stops before appending anything, even over ten years.
    const std::atomic<bool> cancel{true};
    calculation.voidOfCourseEnds(from, from.addYears(10), ends, cancel);
    QVERIFY(ends.isEmpty());
}

// Collects the longitudes of SUN to PLUTO for the calculation's observer: the Moon's goes into
// moon, all others into the returned list.
QVector<double> VoidOfCourseTest::longitudesAt(Calculation& calculation, const QDateTime& t, double& moon)
{
    QVector<double> others;
    const double jd = julianDayFromLocalTime(t);
    for (long body = Planet::SUN; body <= Planet::PLUTO; ++body) {
        Position p;
        computePosition(body, jd, calculation.observer(), p);
        if (body == Planet::MOON) {
            moon = p.longitude();
        } else {
            others << p.longitude();
        }
    }
    return others;
}

void VoidOfCourseTest::voidPeriodEndsAtTheLastAspect()
{
    Calculation calculation;
    calculation.setObserverVector(QVector3D(-70.65f, -33.45f, 0));
    QVector<QDateTime> ends;
    const std::atomic<bool> cancel{false};
    calculation.voidOfCourseEnds(QDateTime(QDate(2026, 5, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 5, 8), QTime(0, 0)), ends, cancel);
    QVERIFY(ends.size() >= 2);
    for (const QDateTime& end : ends) {
        // The period found for a sign change ends at that change, begins earlier and carries the
        // sign the Moon is leaving.
        const VoidOfCourse v = calculation.voidOfCourse(end);
        QCOMPARE(v.end(), end);
        QVERIFY(v.start() < end);
        QCOMPARE(v.zodiac(), calculation.zodiac(end.addSecs(-60)));
        double moon = 0.0;
        QVERIFY(Calculation::isAspect(moon, longitudesAt(calculation, v.start(), moon)));
        // No aspect on any minute between the start and the change.
        for (QDateTime t = v.start().addSecs(60); t < end; t = t.addSecs(60)) {
            const QVector<double> others = longitudesAt(calculation, t, moon);
            QVERIFY2(!Calculation::isAspect(moon, others), qPrintable(t.toString(Qt::ISODate)));
        }
        // Searched from 90 minutes after that aspect, the same aspect comes back.
        if (v.start().secsTo(end) > 90 * 60) {
            const VoidOfCourse later = calculation.voidOfCourse(v.start().addSecs(90 * 60));
            QCOMPARE(later.start(), v.start());
        }
    }
}

void VoidOfCourseTest::invalidInstantsGiveNoPeriod()
{
    Calculation calculation;
    // An invalid instant gives sign -1 and invalid start and end instead of a computed period.
    const VoidOfCourse v = calculation.voidOfCourse(QDateTime());
    QCOMPARE(v.zodiac(), -1);
    QVERIFY(!v.start().isValid() && !v.end().isValid());
    QVector<QDateTime> ends;
    const std::atomic<bool> cancel{false};
    calculation.voidOfCourseEnds(QDateTime(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)), ends, cancel);
    QVERIFY(ends.isEmpty());
}

void VoidOfCourseTest::fastSearchEqualsMinuteScan_data()
{
    QTest::addColumn<float>("latitude");
    QTest::addColumn<float>("longitude");
    QTest::newRow("equator") << 0.0f << 0.0f;
    QTest::newRow("60 north") << 60.0f << 24.9f;
    QTest::newRow("60 south") << -60.0f << -68.3f;
    QTest::newRow("berlin") << 52.52f << 13.405f;
}

// Both fast searches (the sign changes and the last aspect) against the literal scans.
void VoidOfCourseTest::fastSearchEqualsMinuteScan()
{
    QFETCH(float, latitude);
    QFETCH(float, longitude);
    Calculation calculation;
    calculation.setObserverVector(QVector3D(longitude, latitude, 0));
    // Seeded from the row's tag, so each row draws its own dates yet every run repeats them.
    QRandomGenerator random(uint(qHash(QTest::currentDataTag())));
    const qint64 first = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    const qint64 last = QDateTime(QDate(2100, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int i = 0; i < 12; ++i) {
        // bounded(double) gives a value in [0, range), so starts fall anywhere between 1900 and
        // 2100 at whole seconds.
        const QDateTime from = QDateTime::fromSecsSinceEpoch(first + qint64(random.bounded(double(last - first))));
        QVector<QDateTime> ends;
        QVector<QDateTime> literalEnds;
        const std::atomic<bool> cancel{false};
        // One window as long as a month's grid.
        const int days = i == 0 ? 42 : 6;
        calculation.voidOfCourseEnds(from, from.addDays(days), ends, cancel);
        // The hour-by-hour scan is the reference; both lists must be equal element by element.
        calculation.voidOfCourseEndsByHours(from, from.addDays(days), literalEnds, cancel);
        QVERIFY(!ends.isEmpty());
        QCOMPARE(ends, literalEnds);
        const VoidOfCourse fast = calculation.voidOfCourse(ends.first());
        // The minute-by-minute scan checks the fast last-aspect search for the first change.
        const VoidOfCourse literal = calculation.voidOfCourseByMinutes(ends.first());
        QCOMPARE(fast.start(), literal.start());
        QCOMPARE(fast.end(), literal.end());
        QCOMPARE(fast.zodiac(), literal.zodiac());
    }
}

QTEST_GUILESS_MAIN(VoidOfCourseTest)
#include "tst_voidofcourse.moc"
