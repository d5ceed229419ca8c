// SPDX-License-Identifier: AGPL-3.0-or-later
// The install killed at every step of the swap (and while unpacking), each time followed by a
// start of the installed program, which must run the old or the new version whole and leave
// nothing of the install behind.
#include <QtTest>

namespace {

// Appended to both programs of the new package in initTestCase, so a program counts as the new
// build exactly when its last 21 bytes equal this marker.
const QByteArray newBuild("\nQUILLARET-NEW-BUILD\n");

// True only if the tool ends within 60 seconds, exits normally and returns 0; a tool that fails to
// start also makes waitForFinished return false, so it counts as a failure.
bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A missing or unreadable file, or one shorter than the marker, counts as not new rather than as
// an error.
bool endsWithNewBuild(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < newBuild.size()) {
        return false;
    }
    // Reads only the tail: for a 1000-byte file the 21 marker bytes are read from offset 979.
    file.seek(file.size() - newBuild.size());
    return file.read(newBuild.size()) == newBuild;
}

// "old", "new" or "mixed", after the files of the installation under prefix.
QString installedVersion(const QString& prefix)
{
    const bool oldData = QFile::exists(prefix + "/share/quillaret/res/old-installation");
    const bool newData = QFile::exists(prefix + "/share/quillaret/res/new-installation");
    const bool newWindow = endsWithNewBuild(prefix + "/bin/quillaret");
    const bool newCli = endsWithNewBuild(prefix + "/bin/quillaret-cli");
    // All four signs must agree for a whole version, so any other combination, such as new
    // programs beside the old data marker, falls through to "mixed".
    if (oldData && !newData && !newWindow && !newCli) {
        return QStringLiteral("old");
    }
    if (!oldData && newData && newWindow && newCli) {
        return QStringLiteral("new");
    }
    return QStringLiteral("mixed");
}

} // namespace

// Qt Test calls initTestCase first, which builds the new package and sets m_steps; only then does
// it call killedAt_data, which turns m_steps into rows, and killedAt runs each row on a fresh
// installation; cleanupTestCase prints the rows gathered in m_table.
class TestUpdateSwap : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedAt_data();
    void killedAt();
    void cleanupTestCase();

private:
    // A fresh old installation under dir; its prefix.
    QString makeInstallation(const QTemporaryDir& dir) const;
    // Runs the installer under the shim; true when it was killed.
    bool install(const QString& prefix, const QString& killAt, const QString& stepLog = {}) const;

    // Holds the unpacked new tree, new.tar.gz and the step log for the whole run; it is removed
    // when the test object is destroyed.
    QTemporaryDir m_work;
    QString m_newPackage;
    // Count of renames and links in an uninterrupted install, read in initTestCase; it stays 0 if
    // that setup fails, and then killedAt_data adds no numbered rows.
    int m_steps = 0;
    // Each killedAt row is added before the version and leftovers are compared, so failing rows
    // appear in the table too.
    QStringList m_table;
};

// Unpacks the shipped package straight into dir and adds the old-installation data marker; returns
// an empty string on any failure, which callers check with isEmpty.
QString TestUpdateSwap::makeInstallation(const QTemporaryDir& dir) const
{
    if (!runTool(QStringLiteral("tar"), {QStringLiteral("-xzf"), QStringLiteral(QUILLARET_PACKAGE),
                                         QStringLiteral("-C"), dir.path()})) {
        return {};
    }
    QFile marker(dir.filePath(QStringLiteral("share/quillaret/res/old-installation")));
    // Opening for writing creates the empty marker, which is closed when marker goes out of scope.
    return marker.open(QIODevice::WriteOnly) ? dir.path() : QString();
}

// The shim is preloaded into the driver with the point to die at, a step number or "unpack"; the
// step log is requested only when stepLog is set. Only a crash exit counts as killed, so a normal
// finish, even a failed one, returns false.
bool TestUpdateSwap::install(const QString& prefix, const QString& killAt,
                             const QString& stepLog) const
{
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILLARET_KILL_SHIM));
    environment.insert(QStringLiteral("QUILLARET_KILL_AT"), killAt);
    if (!stepLog.isEmpty()) {
        environment.insert(QStringLiteral("QUILLARET_STEP_LOG"), stepLog);
    }
    driver.setProcessEnvironment(environment);
    driver.start(QStringLiteral(QUILLARET_INSTALL_DRIVER),
                 {m_newPackage, prefix + QStringLiteral("/bin")});
    driver.waitForFinished(60000);
    // A driver that finished but failed prints its error output, which tells a broken install
    // apart from one that simply was not killed.
    if (driver.exitStatus() == QProcess::NormalExit && driver.exitCode() != 0) {
        qWarning().noquote() << driver.readAllStandardError();
    }
    return driver.exitStatus() == QProcess::CrashExit;
}

void TestUpdateSwap::initTestCase()
{
    // The new version: the same package with marked programs and a marker in its data.
    const QString tree = m_work.filePath(QStringLiteral("new"));
    QVERIFY(QDir().mkpath(tree));
    QVERIFY(runTool(QStringLiteral("tar"), {QStringLiteral("-xzf"),
                                            QStringLiteral(QUILLARET_PACKAGE),
                                            QStringLiteral("-C"), tree}));
    for (const char* program : {"/bin/quillaret", "/bin/quillaret-cli"}) {
        QFile file(tree + QLatin1String(program));
        QVERIFY(file.open(QIODevice::Append));
        file.write(newBuild);
    }
    QFile marker(tree + QStringLiteral("/share/quillaret/res/new-installation"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    m_newPackage = m_work.filePath(QStringLiteral("new.tar.gz"));
    QVERIFY(runTool(QStringLiteral("tar"), {QStringLiteral("-czf"), m_newPackage,
                                            QStringLiteral("-C"), tree, QStringLiteral(".")}));

    // How many renames and links a whole install makes.
    QTemporaryDir dir;
    const QString prefix = makeInstallation(dir);
    QVERIFY(!prefix.isEmpty());
    const QString log = m_work.filePath(QStringLiteral("steps"));
    // Kill point "0" must let the install finish without a crash; the log then holds the step
    // count, read back as a single integer after trimming.
    QVERIFY(!install(prefix, QStringLiteral("0"), log));
    QFile steps(log);
    QVERIFY(steps.open(QIODevice::ReadOnly));
    m_steps = steps.readAll().trimmed().toInt();
    // toInt yields 0 for unreadable text, so a bad log fails here instead of producing no rows.
    QVERIFY(m_steps > 10);
    // The uninterrupted install must leave the whole new version, which also checks the markers
    // set up above.
    QCOMPARE(installedVersion(prefix), QStringLiteral("new"));
    m_table << QStringLiteral("| killed at | the next start | ran | left behind |");
}

void TestUpdateSwap::killedAt_data()
{
    QTest::addColumn<QString>("killAt");
    QTest::addColumn<QString>("expected");
    // A kill while unpacking must leave the old version untouched.
    QTest::newRow("while unpacking") << "unpack"
                                     << "old";
    // The first rename puts the journal in place: from there on the new version is decided.
    for (int step = 1; step <= m_steps; ++step) {
        // With m_steps 14, for example, this adds rows "1 of 14" through "14 of 14", with kill
        // points "1" to "14", each expecting "new".
        QTest::addRow("after rename or link %d of %d", step, m_steps)
            << QString::number(step) << "new";
    }
}

void TestUpdateSwap::killedAt()
{
    QFETCH(QString, killAt);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString prefix = makeInstallation(dir);
    QVERIFY(!prefix.isEmpty());
    // The install must really be killed at the chosen point; a run that ends on its own fails the
    // row.
    QVERIFY(install(prefix, killAt));

    // The next start: the command-line program finishes or drops the install first.
    QProcess start;
    // The next start must succeed and print "Berlin" in quotes, so it has to run one whole version
    // even from a half-swapped tree.
    start.start(prefix + QStringLiteral("/bin/quillaret-cli"),
                {QStringLiteral("cities"), QStringLiteral("Berlin")});
    QVERIFY(start.waitForFinished(60000));
    // Used only for the table: text containing "finished" shows as rolled forward, text containing
    // "removed" shows as removed it, and anything else appears verbatim.
    const QString said = QString::fromLocal8Bit(start.readAllStandardError()).trimmed();
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.exitCode(), 0);
    QVERIFY(start.readAllStandardOutput().contains("\"Berlin\""));

    const QString version = installedVersion(prefix);
    // QDir::Hidden is needed because these leftovers have names that begin with a dot.
    const QStringList left =
        QDir(prefix).entryList({QStringLiteral(".quillaret-update*")},
                               QDir::AllEntries | QDir::Hidden | QDir::System);
    m_table << QStringLiteral("| %1 | %2 | %3 | %4 |")
                   .arg(killAt,
                        said.contains(QLatin1String("finished"))  ? QStringLiteral("rolled forward")
                        : said.contains(QLatin1String("removed")) ? QStringLiteral("removed it")
                                                                  : said,
                        version, left.isEmpty() ? QStringLiteral("nothing") : left.join(' '));
    // Checked after the row is recorded, so the table also shows failures.
    QCOMPARE(version, expected);
    QCOMPARE(left, QStringList());
}

void TestUpdateSwap::cleanupTestCase()
{
    // One block with the header row first, then one row per killedAt run in the order the runs
    // happened.
    qInfo().noquote() << '\n' + m_table.join(QLatin1Char('\n'));
}

QTEST_GUILESS_MAIN(TestUpdateSwap)
#include "tst_updateswap.moc"
