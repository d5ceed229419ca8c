// SPDX-License-Identifier: AGPL-3.0-or-later
// The command line tool as a user runs it: arguments, exit status, and the JSON it prints.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

#include "tests/common/clirun.h"

namespace {

using Run = CliRun;

Run cli(const QStringList& arguments)
{
    // Runs the tool with the arguments and returns its exit status with standard output and error.
    return runCli(arguments);
}

// The same under another zone's rules (TZ as a POSIX rule, independent of the host's data).
Run cliIn(const QString& zone, const QStringList& arguments)
{
    // TZ is changed in this process only for the duration of runCli and put back afterwards, so
    // later rows run under their own rules.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone.toLatin1());
    const Run run = runCli(arguments);
    qputenv("TZ", saved);
    return run;
}

QJsonObject document(const Run& run)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(run.out, &error);
    // On a parse error an empty object is returned, so later lookups give undefined values and the
    // comparisons fail instead of the test crashing.
    return error.error == QJsonParseError::NoError ? d.object() : QJsonObject();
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
    void icsOutputTargets_data();
    void icsOutputTargets();
    void verboseShowsTheLog();
    void ephemerisKeys();
    void everyDocumentHasItsFormat_data();
    void everyDocumentHasItsFormat();
    void instantsCarryTheirOffset_data();
    void instantsCarryTheirOffset();
    void version();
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
    // Every bad argument ends with status 2 and no standard output.
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    // With no arguments the usage text goes to standard error; otherwise a single line with the
    // tool's prefix.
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
    const QJsonArray results = document(run).value("results").toArray();
    QCOMPARE(results.size(), 10);
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject result = results.at(i).toObject();
        // The first seven are found and valid; the last three are timeouts without a valid record.
        QCOMPARE(result.value("timeout").toBool(), i >= 7);
        QCOMPARE(result.value("record").toObject().value("valid").toBool(), i < 7);
    }
    // A wanted day that the range ends before: the last day examined, then empty slots.
    const Run lunar = cli({"search", "--from", "3000-10-01", "--lunar-day", "1", "--results", "100",
                           "--lon", "0", "--lat", "0"});
    QCOMPARE(lunar.status, 0);
    const QJsonArray days = document(lunar).value("results").toArray();
    QCOMPARE(days.size(), 100);
    int found = 0;
    // Counts the leading results until the first timeout.
    while (!days.at(found).toObject().value("timeout").toBool()) {
        ++found;
    }
    QVERIFY(found >= 2);
    // The first timeout carries the last day examined, the last one in the range.
    QCOMPARE(days.at(found).toObject().value("record").toObject().value("time").toString(),
             QStringLiteral("3000-12-31T00:00:00+01:00"));
    QVERIFY(days.last().toObject().value("record").toObject().value("time").isNull());
}

void CliTest::monthAtTheEndOfTheEphemeris()
{
    // The grid of December 3000 reaches into 3001: those cells have their day and no record.
    const Run run = cli({"month", "3000-12", "--lon", "0", "--lat", "0"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QJsonArray cells = document(run).value("cells").toArray();
    // 42 cells make six weeks of seven days.
    QCOMPARE(cells.size(), 42);
    for (const QJsonValue& cell : cells) {
        const QJsonObject first = cell.toObject().value("first").toObject();
        const QString day = cell.toObject().value("day").toString();
        // ISO dates sort as strings, so every day in 3000 compares below "3001".
        const bool inRange = day < QStringLiteral("3001");
        QCOMPARE(first.value("valid").toBool(), inRange);
        QCOMPARE(first.value("time").isNull(), !inRange);
        // An empty cell has no values at all, not the zeros and -1 its record starts with.
        if (!inRange) {
            // A cell past the range still lists its keys, but every value is null.
            QVERIFY(!first.isEmpty());
            for (auto it = first.begin(); it != first.end(); ++it) {
                QVERIFY2(it.value().isNull(), qPrintable(it.key()));
            }
        }
    }
    QCOMPARE(cells.last().toObject().value("day").toString(), QStringLiteral("3001-01-04"));
}

void CliTest::help()
{
    const Run run = cli({"ephemeris", "--help"});
    QCOMPARE(run.status, 0);
    // The command as a user types it, not the path the program was started from.
    QVERIFY2(run.out.startsWith("Usage: quillaret-cli ephemeris [options]"), run.out.constData());
    for (const char* option : {"--at", "--lon", "--lat", "--help", "--verbose"}) {
        QVERIFY2(run.out.contains(option), option);
    }
    // Help for the whole tool also goes to standard output with status 0.
    const Run usage = cli({"--help"});
    QCOMPARE(usage.status, 0);
    QVERIFY(usage.out.startsWith("Usage: "));
    QVERIFY(usage.err.isEmpty());
    // nearest needs both coordinates and must not say otherwise.
    const Run nearest = cli({"nearest", "--help"});
    // The nearest command's help marks both coordinates as required.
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
    // Every write to /dev/full fails with "No space left on device", so a tool that ignores write
    // errors would still exit 0.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) {
        QSKIP("no /dev/full here");
    }
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(qEnvironmentVariable("QUILLARET_CLI"), arguments);
    // Waits up to 120 seconds for the tool to finish.
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // A failed write of the output gives status 1, distinct from the 2 for bad arguments.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().startsWith("quillaret-cli: cannot write the output"));
}

// What --output names is written into when it takes a stream, and never replaced by a file.
void CliTest::icsOutputTargets_data()
{
    QTest::addColumn<QString>("target"); // FIFO: a FIFO with a reader; FOLDER: a folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("FIFO with a reader") << "FIFO" << 0 << "";
    QTest::newRow("/dev/null") << "/dev/null" << 0 << "";
    QTest::newRow("/dev/full") << "/dev/full" << 1 << "No space left on device";
    QTest::newRow("a folder") << "FOLDER" << 2 << "not a file";
}

void CliTest::icsOutputTargets()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QProcess reader;
    if (target == QLatin1String("FIFO")) {
        target = dir.filePath(QStringLiteral("fifo"));
        // A FIFO owned by the user only; opening it for writing blocks until a reader has it open,
        // hence cat.
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        reader.start(QStringLiteral("cat"), {target});
        QVERIFY(reader.waitForStarted());
        QTest::qWait(200); // until cat has the FIFO open
    } else if (target == QLatin1String("FOLDER")) {
        target = dir.path();
    } else if (!QFileInfo::exists(target)) {
        QSKIP("no such device here");
    }
    // The file type and inode before the run are kept to show afterwards that the target was
    // written into, not replaced.
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
    const CliRun run = runCli({"ics", "--from", "2026-01-01", "--to", "2026-01-31", "--lon", "13",
                               "--lat", "52", "--events", "phases", "--output", target});
    // A FIFO or /dev/null succeed, /dev/full fails with status 1, a folder is rejected with status
    // 2.
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    // Writing to a new file and renaming it over the target would change the inode, so an equal
    // inode means the target itself was written.
    QCOMPARE(after.st_ino, before.st_ino);
    // Only the FIFO row started cat; its output must be a whole calendar from BEGIN to END.
    if (reader.state() != QProcess::NotRunning) {
        QVERIFY(reader.waitForFinished(10000));
        const QByteArray got = reader.readAllStandardOutput();
        QVERIFY(got.startsWith("BEGIN:VCALENDAR"));
        QVERIFY(got.trimmed().endsWith("END:VCALENDAR"));
    }
}

void CliTest::verboseShowsTheLog()
{
    const QStringList arguments{"cities", "berlin"};
    // Without --verbose the parse log stays off standard error.
    QVERIFY(!cli(arguments).err.contains("parsed "));
    const Run verbose = cli(arguments + QStringList{"--verbose"});
    QCOMPARE(verbose.status, 0);
    QVERIFY(verbose.err.contains("parsed ") && verbose.err.contains(" cities"));
}

void CliTest::ephemerisKeys()
{
    // A time with seconds, so the output must keep the 30 seconds.
    const Run run = cli({"ephemeris", "--at", "2026-12-12T21:00:30", "--lat", "52.52", "--lon", "13.405"});
    QCOMPARE(run.status, 0);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QStringList keys = {"format", "time", "prevNewMoon", "nextNewMoon", "prevFirstQuarter",
                              "nextFirstQuarter", "prevFullMoon", "nextFullMoon", "prevThirdQuarter",
                              "nextThirdQuarter", "nextRising", "nextSetting", "upperTransit",
                              "lowerTransit", "prevMidDay", "nextMidDay", "voidStart", "voidEnd",
                              "voidZodiac", "isVoC", "longitude", "phase", "illumination",
                              "ayanamsa", "zodiac", "zodiacDegrees", "lunarDay", "valid",
                              "phaseIndex", "phaseName", "brightLimbAngle", "parallacticAngle",
                              "zenithBrightLimbAngle", "observer"};
    QStringList sorted = keys;
    sorted.sort();
    // o.keys() comes back sorted, so comparing with the sorted list checks the exact set of keys,
    // with none missing or extra.
    QCOMPARE(o.keys(), sorted);
    QCOMPARE(o.value("format").toInt(), 2);
    // The instant asked for, to its second.
    QCOMPARE(o.value("time").toString(), QStringLiteral("2026-12-12T21:00:30+01:00"));
    QVERIFY(o.value("phase").isDouble());
    QVERIFY(o.value("isVoC").isBool());
    QCOMPARE(o.value("observer").toObject().value("latitude").toDouble(), 52.52);
    QCOMPARE(o.value("observer").toObject().value("longitude").toDouble(), 13.405);
    // The format first, then the record's own order.
    int last = -1;
    for (const QString& key : keys) {
        const int at = run.out.indexOf('"' + key.toUtf8() + "\":");
        QVERIFY2(at > last, qPrintable(key));
        last = at;
    }
}

void CliTest::everyDocumentHasItsFormat_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("list"); // the key of the document's main value
    const QStringList place{"--lon", "13.4", "--lat", "52.5"};
    QTest::newRow("ephemeris") << (QStringList{"ephemeris", "--at", "2026-12-12T21:00"} + place)
                               << "time";
    QTest::newRow("month") << (QStringList{"month", "2026-12"} + place) << "cells";
    QTest::newRow("search") << (QStringList{"search", "--from", "2026-12-01"} + place) << "results";
    QTest::newRow("no results") << (QStringList{"search", "--from", "2026-12-01", "--results", "0"} + place)
                                << "results";
    QTest::newRow("cities") << QStringList{"cities", "berl"} << "cities";
    QTest::newRow("nearest") << QStringList{"nearest", "--lon", "13.4", "--lat", "52.5"} << "city";
    // Far from any city the document still has its city key.
    QTest::newRow("nearest, none") << QStringList{"nearest", "--lon", "-120", "--lat", "-70"} << "city";
}

void CliTest::everyDocumentHasItsFormat()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, list);
    const Run run = cli(arguments);
    QCOMPARE(run.status, 0);
    // First, so a reader can decide before it reads on.
    QVERIFY2(run.out.startsWith("{\"format\":2,"), run.out.left(40).constData());
    const QJsonObject o = document(run);
    QCOMPARE(o.value("format").toInt(), 2);
    QVERIFY2(o.contains(list), qPrintable(o.keys().join(' ')));
}

void CliTest::instantsCarryTheirOffset_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("time");
    // POSIX TZ rules count hours west of UTC, so -1 means one hour east: winter gives +01:00,
    // summer +02:00.
    const QString berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    QTest::newRow("UTC") << "UTC0" << "2026-12-12T21:00:30" << "2026-12-12T21:00:30+00:00";
    QTest::newRow("winter") << berlin << "2026-12-24T03:13" << "2026-12-24T03:13:00+01:00";
    QTest::newRow("summer") << berlin << "2026-07-01T12:00" << "2026-07-01T12:00:00+02:00";
    // The hour that repeats when summer time ends: the first one, told apart by its offset.
    QTest::newRow("repeated hour") << berlin << "2026-10-25T02:30" << "2026-10-25T02:30:00+02:00";
    QTest::newRow("west of Greenwich") << "EST5EDT,M3.2.0,M11.1.0" << "2026-12-01T08:00"
                                       << "2026-12-01T08:00:00-05:00";
    // "<-0330>3:30" is three and a half hours west, hence -03:30.
    QTest::newRow("half hour west") << "<-0330>3:30" << "2026-12-01T08:00" << "2026-12-01T08:00:00-03:30";
    QTest::newRow("quarter hour east") << "<+0545>-5:45" << "2026-12-01T08:00"
                                       << "2026-12-01T08:00:00+05:45";
}

void CliTest::instantsCarryTheirOffset()
{
    QFETCH(QString, zone);
    QFETCH(QString, at);
    QFETCH(QString, time);
    // The coordinates do not matter here; only the offsets of the output under the given TZ rule
    // are checked.
    const Run run = cliIn(zone, {"ephemeris", "--at", at, "--lon", "0", "--lat", "0"});
    QCOMPARE(run.status, 0);
    const QJsonObject o = document(run);
    QCOMPARE(o.value("time").toString(), time);
    // Every instant of the record in the same form, readable without knowing the zone.
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    const QDateTime instant = QDateTime::fromString(time, Qt::ISODate);
    QVERIFY(instant.isValid());
    // Every string value except phaseName must be an instant with an explicit offset, no more than
    // 40 days from the record's own time.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.value().isString() && it.key() != QLatin1String("phaseName")) {
            QVERIFY2(iso.match(it.value().toString()).hasMatch(), qPrintable(it.key()));
            // Each reads back as an instant near the record's own (a lunation or so away).
            const QDateTime t = QDateTime::fromString(it.value().toString(), Qt::ISODate);
            QVERIFY2(qAbs(t.secsTo(instant)) < 40 * 86400, qPrintable(it.key()));
        }
    }
}

void CliTest::version()
{
    const Run run = cli({"--version"});
    QCOMPARE(run.status, 0);
    // The whole output is one line: the tool name, a three-part version number and a newline.
    QVERIFY2(QRegularExpression("^quillaret-cli \\d+\\.\\d+\\.\\d+\n$").match(QString::fromUtf8(run.out)).hasMatch(),
             run.out.constData());
    QVERIFY(run.err.isEmpty());
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
