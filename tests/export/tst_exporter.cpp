// SPDX-License-Identifier: AGPL-3.0-or-later
// The window's exporter: refusals reach the caller as a sentence, a finished export replaces
// the file whole, a failed one leaves the old file, and destruction mid-export neither
// hangs nor writes.
#include "astro/calculation.h"
#include "astro/metatypes.h"
#include "astro/primitives.h"
#include "export/exporter.h"

#include <QtTest>

// Each slot builds its own exporter on the stack and points it at the one shared calculation, so
// no exporter state carries from one test to the next. Output files go into a temporary folder
// that lives as long as the test object.
class TestExporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refused_data();
    void refused();
    void writesFile();
    void failedWriteKeepsOldFile();
    void destroyedWhileRunning();

private:
    // Shared by pointer with every exporter. Each exporter is a local of a slot, so it always ends
    // before this member does.
    astro::Calculation m_calculation;
    QTemporaryDir m_dir;
};

// Runs once before every slot. The library setup and the metatype registration come before any
// calculation is touched, and a temporary folder that cannot be made stops the run here instead of
// in each test.
void TestExporter::initTestCase()
{
    astro::init();
    astro::registerMetaTypes();
    m_calculation.setBody(QStringLiteral("moon"));
    m_calculation.setObserverVector(QVector3D(13.41f, 52.52f, 0.0f));
    QVERIFY(m_dir.isValid());
}

void TestExporter::refused_data()
{
    QTest::addColumn<QUrl>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("kinds");
    QTest::addColumn<QString>("message");
    // Only rows that pass the file check use this path. Each of them is refused for its dates or
    // its kinds before any work starts, so the file is never created.
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/never-written.ics"));
    // Each row breaks one rule. The message column is a fragment the error sentence must contain,
    // not the whole sentence.
    QTest::newRow("no file") << QUrl() << "2027-01-01"
                             << "2027-01-31" << 1 << "Choose a file";
    // A URL that is not a local file is refused with the same sentence as no URL at all.
    QTest::newRow("remote file") << QUrl(QStringLiteral("https://example.org/x.ics"))
                                 << "2027-01-01"
                                 << "2027-01-31" << 1 << "Choose a file";
    // The 30th of February is no real day, so the range is refused as not being two valid dates.
    QTest::newRow("bad date") << file << "2027-02-30"
                              << "2027-03-31" << 1 << "two valid dates";
    QTest::newRow("backwards") << file << "2027-03-01"
                               << "2027-02-01" << 1 << "before it begins";
    // 2027-01-01 to 2037-12-31 spans eleven calendar years, past the ten-year limit that the
    // writer's range tests also check.
    QTest::newRow("eleven years") << file << "2027-01-01"
                                  << "2037-12-31" << 1 << "longer than 10 years";
    QTest::newRow("no kinds") << file << "2027-01-01"
                              << "2027-01-31" << 0 << "Tick at least one";
}

// A refusal is synchronous. exportRange returns false, finished has already fired once when it
// returns (false first, the error sentence third), and busy never turns on.
void TestExporter::refused()
{
    QFETCH(QUrl, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, kinds);
    QFETCH(QString, message);
    ical::Exporter exporter;
    exporter.setCalculation(&m_calculation);
    QSignalSpy finished(&exporter, &ical::Exporter::finished);
    QVERIFY(!exporter.exportRange(file, from, to, kinds));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY2(exporter.error().contains(message), qPrintable(exporter.error()));
    // The third argument of finished carries the same sentence as error(), so a caller can use
    // either one.
    QCOMPARE(finished.at(0).at(2).toString(), exporter.error());
    QVERIFY(!exporter.busy());
}

// A successful export runs in the background. exportMonth returns true with busy already on, and
// finished arrives later through the event loop, which QSignalSpy::wait runs for up to 60 seconds.
void TestExporter::writesFile()
{
    const QString path = m_dir.filePath(QStringLiteral("month.ics"));
    ical::Exporter exporter;
    exporter.setCalculation(&m_calculation);
    exporter.setPlaceName(QStringLiteral("Berlin, Germany"));
    QSignalSpy finished(&exporter, &ical::Exporter::finished);
    QSignalSpy busy(&exporter, &ical::Exporter::busyChanged);
    QVERIFY(exporter.exportMonth(QUrl::fromLocalFile(path), QStringLiteral("2027-02-14"),
                                 ical::Exporter::Phases | ical::Exporter::Ingress));
    QVERIFY(exporter.busy());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // The second argument of finished is the local path, not the URL that was passed in.
    QCOMPARE(finished.at(0).at(1).toString(), path);
    QVERIFY(exporter.error().isEmpty());
    // Exactly two busyChanged emissions: one when the export starts and one when it ends.
    QCOMPARE(busy.count(), 2);
    QVERIFY(!exporter.busy());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Every line ends in CR LF, the final END line included.
    QVERIFY(data.startsWith("BEGIN:VCALENDAR\r\n"));
    QVERIFY(data.endsWith("END:VCALENDAR\r\n"));
    // The comma in the place name is escaped with a backslash, the same rule that escapeText is
    // tested for.
    QVERIFY(data.contains("LOCATION:Berlin\\, Germany\r\n"));
    // February 2027 has one of each phase; the Moon changes sign a dozen times.
    QCOMPARE(data.count("SUMMARY:New Moon"), 1);
    QCOMPARE(data.count("SUMMARY:Full Moon"), 1);
    QVERIFY(data.count("SUMMARY:Moon enters") >= 11);
    // Void periods were not among the requested kinds (Phases and Ingress), so none may appear.
    QCOMPARE(data.count("SUMMARY:Moon void"), 0);
}

// The export is accepted and runs; only the final save fails. The error starts with "Cannot
// write", and the folder that stands at the path is still a folder afterwards.
void TestExporter::failedWriteKeepsOldFile()
{
    // A folder where the file should be: the save cannot replace it.
    const QString path = m_dir.filePath(QStringLiteral("taken"));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("taken")));
    ical::Exporter exporter;
    exporter.setCalculation(&m_calculation);
    QSignalSpy finished(&exporter, &ical::Exporter::finished);
    QVERIFY(exporter.exportRange(QUrl::fromLocalFile(path), QStringLiteral("2027-01-01"),
                                 QStringLiteral("2027-01-02"), ical::Exporter::Phases));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY2(exporter.error().startsWith(QStringLiteral("Cannot write")),
             qPrintable(exporter.error()));
    QVERIFY(QFileInfo(path).isDir());
}

// A ten-year export of day and void events is left running for 50 ms, then the exporter goes out
// of scope. The destructor must return, and the target file must not exist afterwards.
void TestExporter::destroyedWhileRunning()
{
    const QString path = m_dir.filePath(QStringLiteral("years.ics"));
    {
        ical::Exporter exporter;
        exporter.setCalculation(&m_calculation);
        QVERIFY(exporter.exportRange(QUrl::fromLocalFile(path), QStringLiteral("2027-01-01"),
                                     QStringLiteral("2036-12-31"),
                                     ical::Exporter::Days | ical::Exporter::Void));
        // qWait runs the event loop, so the background work is under way before the block ends.
        QTest::qWait(50);
    }
    // The destructor stopped the work; a cut-short list never reaches the disk.
    QVERIFY(!QFile::exists(path));
}

// GUI-less main: the tests need a QCoreApplication but no window.
QTEST_GUILESS_MAIN(TestExporter)
#include "tst_exporter.moc"
