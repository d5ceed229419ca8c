// SPDX-License-Identifier: AGPL-3.0-or-later
// The command line tool as a user runs it: arguments, exit status, and the JSON it prints.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "tests/common/clirun.h"

namespace {

using Run = CliRun;

Run cli(const QStringList& arguments)
{
    return runCli(arguments);
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT
private slots:
    void badArguments_data();
    void badArguments();
    void searchStopsAtTheEndOfTheEphemeris();
    void help();
    void ephemerisKeys();
};

void CliTest::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"moonset"};
    QTest::newRow("unparsable time") << QStringList{"ephemeris", "--at", "2026-13-01T10:00"};
    QTest::newRow("time without minutes") << QStringList{"ephemeris", "--at", "2026-12-01"};
    QTest::newRow("latitude too far north") << QStringList{"ephemeris", "--lat", "90.5"};
    QTest::newRow("longitude too far west") << QStringList{"ephemeris", "--lon", "-180.01"};
    QTest::newRow("longitude not a number") << QStringList{"ephemeris", "--lon", "east"};
    QTest::newRow("unknown option") << QStringList{"ephemeris", "--height", "10"};
    QTest::newRow("stray argument") << QStringList{"ephemeris", "tomorrow"};
    QTest::newRow("instant beyond the ephemeris")
        << QStringList{"ephemeris", "--at", "9999-12-31T23:59", "--lon", "0", "--lat", "0"};
    QTest::newRow("month beyond the ephemeris") << QStringList{"month", "3001-01", "--lon", "0", "--lat", "0"};
    QTest::newRow("search beyond the ephemeris")
        << QStringList{"search", "--from", "5000-01-01", "--lunar-day", "1", "--lon", "0", "--lat", "0"};
    QTest::newRow("skipped hour after 2037")
        << QStringList{"ephemeris", "--at", "2041-03-31T02:30", "--lon", "0", "--lat", "0"};
}

void CliTest::badArguments()
{
    QFETCH(QStringList, arguments);
    const Run run = cli(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty() || arguments.isEmpty());
    if (!arguments.isEmpty()) {
        // One clear line.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.startsWith("quillaret-cli: "));
    }
}

void CliTest::searchStopsAtTheEndOfTheEphemeris()
{
    const Run run = cli({"search", "--from", "3000-10-01", "--lunar-day", "1", "--results", "100",
                         "--lon", "0", "--lat", "0"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QJsonArray results = QJsonDocument::fromJson(run.out).array();
    QVERIFY(results.size() >= 3 && results.size() < 100);
    const QJsonObject last = results.last().toObject();
    QCOMPARE(last.value("timeout").toBool(), true);
    QCOMPARE(last.value("record").toObject().value("time").toString(),
             QStringLiteral("3000-12-31T00:00"));
}

void CliTest::help()
{
    const Run run = cli({"ephemeris", "--help"});
    QCOMPARE(run.status, 0);
    for (const char* option : {"--at", "--lon", "--lat", "--help"}) {
        QVERIFY2(run.out.contains(option), option);
    }
}

void CliTest::ephemerisKeys()
{
    const Run run = cli({"ephemeris", "--at", "2026-12-12T21:00:30", "--lat", "52.52", "--lon", "13.405"});
    QCOMPARE(run.status, 0);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QStringList keys = {"time", "prevNewMoon", "nextNewMoon", "prevFirstQuarter",
                              "nextFirstQuarter", "prevFullMoon", "nextFullMoon", "prevThirdQuarter",
                              "nextThirdQuarter", "nextRising", "nextSetting", "upperTransit",
                              "lowerTransit", "prevMidDay", "nextMidDay", "voidStart", "voidEnd",
                              "voidZodiac", "isVoC", "longitude", "phase", "illumination",
                              "ayanamsa", "zodiac", "zodiacDegrees", "lunarDay", "observer"};
    QStringList sorted = keys;
    sorted.sort();
    QCOMPARE(o.keys(), sorted);
    QCOMPARE(o.value("time").toString(), QStringLiteral("2026-12-12T21:00"));
    QVERIFY(o.value("phase").isDouble());
    QVERIFY(o.value("isVoC").isBool());
    QCOMPARE(o.value("observer").toObject().value("latitude").toDouble(), 52.52);
    QCOMPARE(o.value("observer").toObject().value("longitude").toDouble(), 13.405);
    // Keys come in the record's own order.
    int last = -1;
    for (const QString& key : keys) {
        const int at = run.out.indexOf('"' + key.toUtf8() + "\":");
        QVERIFY2(at > last, qPrintable(key));
        last = at;
    }
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
