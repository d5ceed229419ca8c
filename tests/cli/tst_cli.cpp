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
    void searchFillsEverySlotAtTheEndOfTheEphemeris();
    void monthAtTheEndOfTheEphemeris();
    void help();
    void writeErrorFails_data();
    void writeErrorFails();
    void verboseShowsTheLog();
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
    QVERIFY(run.out.isEmpty());
    if (arguments.isEmpty()) {
        QVERIFY(run.err.startsWith("Usage: "));
    } else {
        // One clear line.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.startsWith("quillaret-cli: "));
    }
}

void CliTest::searchFillsEverySlotAtTheEndOfTheEphemeris()
{
    // Any day from 25 December 3000: seven found, three slots past the range.
    const Run run = cli({"search", "--from", "3000-12-25", "--results", "10", "--lon", "0", "--lat", "0"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QJsonArray results = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(results.size(), 10);
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject result = results.at(i).toObject();
        QCOMPARE(result.value("timeout").toBool(), i >= 7);
        QCOMPARE(result.value("record").toObject().value("valid").toBool(), i < 7);
    }
    // A wanted day that the range ends before: the last day examined, then empty slots.
    const Run lunar = cli({"search", "--from", "3000-10-01", "--lunar-day", "1", "--results", "100",
                           "--lon", "0", "--lat", "0"});
    QCOMPARE(lunar.status, 0);
    const QJsonArray days = QJsonDocument::fromJson(lunar.out).array();
    QCOMPARE(days.size(), 100);
    int found = 0;
    while (!days.at(found).toObject().value("timeout").toBool()) {
        ++found;
    }
    QVERIFY(found >= 2);
    QCOMPARE(days.at(found).toObject().value("record").toObject().value("time").toString(),
             QStringLiteral("3000-12-31T00:00"));
    QVERIFY(days.last().toObject().value("record").toObject().value("time").isNull());
}

void CliTest::monthAtTheEndOfTheEphemeris()
{
    // The grid of December 3000 reaches into 3001: those cells have their day and no record.
    const Run run = cli({"month", "3000-12", "--lon", "0", "--lat", "0"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QJsonArray cells = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(cells.size(), 42);
    for (const QJsonValue& cell : cells) {
        const QJsonObject first = cell.toObject().value("first").toObject();
        const QString day = cell.toObject().value("day").toString();
        const bool inRange = day < QStringLiteral("3001");
        QCOMPARE(first.value("valid").toBool(), inRange);
        QCOMPARE(first.value("time").isNull(), !inRange);
        if (!inRange) {
            QCOMPARE(first.value("zodiac").toInt(), -1);
            QCOMPARE(first.value("lunarDay").toInt(), 0);
        }
    }
    QCOMPARE(cells.last().toObject().value("day").toString(), QStringLiteral("3001-01-04"));
}

void CliTest::help()
{
    const Run run = cli({"ephemeris", "--help"});
    QCOMPARE(run.status, 0);
    for (const char* option : {"--at", "--lon", "--lat", "--help", "--verbose"}) {
        QVERIFY2(run.out.contains(option), option);
    }
    const Run usage = cli({"--help"});
    QCOMPARE(usage.status, 0);
    QVERIFY(usage.out.startsWith("Usage: "));
    QVERIFY(usage.err.isEmpty());
    // nearest needs both coordinates and must not say otherwise.
    const Run nearest = cli({"nearest", "--help"});
    QVERIFY(!nearest.out.contains("0 when only"));
    QVERIFY(nearest.out.contains("(required)"));
}

void CliTest::writeErrorFails_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("month") << QStringList{"month", "2026-03", "--lon", "0", "--lat", "0"};
    QTest::newRow("help") << QStringList{"ephemeris", "--help"};
}

void CliTest::writeErrorFails()
{
    QFETCH(QStringList, arguments);
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) {
        QSKIP("no /dev/full here");
    }
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(qEnvironmentVariable("QUILLARET_CLI"), arguments);
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().startsWith("quillaret-cli: cannot write the output"));
}

void CliTest::verboseShowsTheLog()
{
    const QStringList arguments{"cities", "berlin"};
    QVERIFY(!cli(arguments).err.contains("parsed "));
    const Run verbose = cli(arguments + QStringList{"--verbose"});
    QCOMPARE(verbose.status, 0);
    QVERIFY(verbose.err.contains("parsed ") && verbose.err.contains(" cities"));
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
                              "ayanamsa", "zodiac", "zodiacDegrees", "lunarDay", "valid",
                              "phaseIndex", "phaseName", "brightLimbAngle", "parallacticAngle",
                              "zenithBrightLimbAngle", "observer"};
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
