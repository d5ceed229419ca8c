// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/version.h"

#include <QtTest>

// A version number packs major * 10000 + minor * 100 + patch, so 3.10.2 is 31002 and 0 is 0.0.0.
class TestVersion : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void number_data();
    void number();
    void valid_data();
    void valid();
};

void TestVersion::roundTrip_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("3.1.0") << 30100 << QStringLiteral("3.1.0");
    QTest::newRow("3.2.5") << 30205 << QStringLiteral("3.2.5");
    // Minor and patch each take two decimal digits: 3 * 10000 + 10 * 100 + 2 = 31002.
    QTest::newRow("two-digit minor") << 31002 << QStringLiteral("3.10.2");
    QTest::newRow("two-digit patch") << 39999 << QStringLiteral("3.99.99");
    QTest::newRow("zero") << 0 << QStringLiteral("0.0.0");
    QTest::newRow("large major") << 1230000 << QStringLiteral("123.0.0");
}

void TestVersion::roundTrip()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(global::version_string(number), text);
    QCOMPARE(global::version_number(text), number);
}

void TestVersion::number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("missing patch") << QStringLiteral("3.1") << 30100;
    QTest::newRow("major only") << QStringLiteral("3") << 30000;
    QTest::newRow("trailing dot") << QStringLiteral("3.1.") << 30100;
    QTest::newRow("unreadable patch") << QStringLiteral("3.1.2.4") << 30100;
    // A part that is not a number counts as 0 while the other parts are kept: 3.x.7 gives 30007.
    QTest::newRow("letters count as 0") << QStringLiteral("3.x.7") << 30007;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("garbage") << QStringLiteral("moon") << 0;
    // A major too large to pack makes the whole result 0.
    QTest::newRow("too large") << QStringLiteral("999999.0.0") << 0;
    // A minor beyond int range zeroes only that part, so the result is 3.0.0, which is 30000.
    QTest::newRow("part beyond int") << QStringLiteral("3.99999999999.0") << 30000;
}

void TestVersion::number()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(global::version_number(text), number);
}

// Only numbers that read back as a version are shown as one ("latest 214748.36.47" was).
void TestVersion::valid_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("valid");
    QTest::newRow("3.1.1") << 30101 << true;
    // 999.99.99 is the largest version that is valid here; 10000000, which would be major 1000, is
    // not.
    QTest::newRow("999.99.99") << 9999999 << true;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("negative") << -30101 << false;
    // The largest int splits into major 214748, which is past 999 and so invalid.
    QTest::newRow("largest int") << 2147483647 << false;
    QTest::newRow("major 1000") << 10000000 << false;
}

void TestVersion::valid()
{
    QFETCH(int, number);
    QFETCH(bool, valid);
    QCOMPARE(global::version_valid(number), valid);
}

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
