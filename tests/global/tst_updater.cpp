// SPDX-License-Identifier: AGPL-3.0-or-later
// The update check, download and install against a real HTTP server on the loopback, with
// the real package archive installed into a temporary prefix.
#include "global/object.h"
#include "global/updater.h"
#include "global/platform_install.h"
#include "tests/common/logcapture.h"
#include "tests/global/updateserver.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Name under which the server serves the real package; the download URLs are built from it.
const QString packageName = QStringLiteral("quillaret-linux-x86_64.tar.gz");
// An empty file that makeInstallation writes only into the old installation. If it is gone after
// an update, the whole tree was replaced; if it is still there, the old tree was left untouched.
const QString marker = QStringLiteral("share/quillaret/res/old-installation");

// The settings file of the process's store under XDG_CONFIG_HOME. init deletes it, so each test
// starts without a recorded check.
QString settingsPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tamvir/Quillaret.conf");
}

// Gives an empty array when the file is missing or cannot be read, so the test can compare the
// stored bytes exactly.
QByteArray settingsBytes()
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A QPointer turns null when the updater is destroyed, so replyAlive stays callable after
// m_updater is reset.
QPointer<global::Updater> s_updater;

// A request counts as in flight while some QNetworkReply is still among the updater's descendant
// objects; findChildren searches recursively.
bool replyAlive()
{
    return s_updater && !s_updater->findChildren<QNetworkReply*>().isEmpty();
}

// Runs a program of the installation; its output, or a null array when it failed.
QByteArray runInstalled(const QString& prefix)
{
    QProcess process;
    process.start(prefix + QStringLiteral("/bin/quillaret-cli"),
                  {QStringLiteral("cities"), QStringLiteral("Berlin")});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return {};
    }
    return process.readAllStandardOutput();
}

// Nothing the installer works in may stay behind.
QStringList leftovers(const QString& prefix)
{
    return QDir(prefix).entryList({QStringLiteral(".quillaret-update-*")},
                                  QDir::AllEntries | QDir::Hidden) +
           QDir::temp().entryList({QStringLiteral("quillaret-update-*")},
                                  QDir::AllEntries | QDir::Hidden);
}

} // namespace

// init and cleanup run around every test, so each test gets a fresh settings file, a fresh updater
// and a fresh Global, and its server request log starts empty.
class TestUpdater : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void acceptedAddresses_data();
    void acceptedAddresses();
    void check_data();
    void check();
    void checkWhileDisabled();
    void progressTotal_data();
    void progressTotal();
    void download_data();
    void download();
    void refusedOffer_data();
    void refusedOffer();
    void checkAndSecondUpdateDuringDownload();
    void cancel();
    void swapInUndoesOnFailure();

private:
    void useCheck(const QString& pathAndQuery);
    // The version reply for file as the signing tool writes it, with keyFile's secret key.
    QByteArray signedLine(int version, const QString& file, const QString& keyFile) const;
    // Answers the check with line and runs it; true once the offer arrived.
    bool offer(const QByteArray& line);
    // Unlike useCheck, this takes a full URL, so a test can build one with a substituted port.
    void useDownload(const QUrl& url);
    // A prefix with the package unpacked and a marker only the old installation has.
    QString makeInstallation(QTemporaryDir& dir);

    // As the program builds it, over the process's settings store.
    void makeUpdater();

    std::unique_ptr<UpdateServer> m_server; // made once TMPDIR exists
    // Rebuilt by makeUpdater before every test and destroyed in cleanup.
    std::unique_ptr<global::Updater> m_updater;
    // The package's raw SHA-256; refusedOffer turns it into hex to build lines that carry a
    // checksum but no valid signature.
    QByteArray m_packageSha256;
    // Throwaway key pairs: the one the updater trusts in these tests, and another.
    QTemporaryDir m_keys;
    // The trusted key's public half: 32 raw bytes decoded from the tool's base64 output.
    QByteArray m_publicKey;
    // Holds the archives the Python script writes; only symlink-out.tar.gz is served.
    QTemporaryDir m_archives;
};

// Yields an empty array when the tool fails or times out after 30 s. offer then answers the check
// with nothing, which raises no updateAvailable.
QByteArray TestUpdater::signedLine(int version, const QString& file, const QString& keyFile) const
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLARET_SIGN_TOOL),
               {QStringLiteral("--key"), m_keys.filePath(keyFile), QStringLiteral("--version"),
                QString::number(version), file});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        return {};
    }
    return tool.readAllStandardOutput().trimmed();
}

bool TestUpdater::offer(const QByteArray& line)
{
    // The server echoes the body query as the check's answer; percent-encoding keeps commas and
    // base64 characters intact.
    useCheck(QStringLiteral("/check?body=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(line))));
    QSignalSpy available(m_updater.get(), &global::Updater::updateAvailable);
    m_updater->checkForUpdates();
    // If updateAvailable was emitted before wait started, wait times out and returns false. The
    // count check still accepts that case.
    return available.wait(10000) || available.count() == 1;
}

void TestUpdater::initTestCase()
{
    // The download lands in a private folder under TMPDIR; it must exist, and be writable for
    // another user too (the unwritable-prefix case runs as one).
    QVERIFY(QDir().mkpath(qEnvironmentVariable("TMPDIR")));
    m_server = std::make_unique<UpdateServer>();
    QVERIFY(m_server->isRunning());
    // Mode 01777 lets every user create entries in the temp folder, while the sticky bit keeps
    // them from removing each other's.
    QCOMPARE(::chmod(QFile::encodeName(QDir::tempPath()).constData(), 01777), 0);
    QVERIFY(QFile::exists(QStringLiteral(QUILLARET_PACKAGE)));
    QVERIFY(m_server->addFile(packageName, QStringLiteral(QUILLARET_PACKAGE)));
    // 300000 'x' bytes: not a gzip archive at all, used by the mismatch and not-an-archive rows.
    QVERIFY(m_server->addFile(QStringLiteral("garbage.tar.gz"), QByteArray(300000, 'x')));
    QFile package(QStringLiteral(QUILLARET_PACKAGE));
    QVERIFY(package.open(QIODevice::ReadOnly));
    m_packageSha256 = QCryptographicHash::hash(package.readAll(), QCryptographicHash::Sha256);

    // Both key pairs are made, but only the trusted one's public key is kept; the other key signs
    // lines the updater must refuse.
    for (const QString& key : {QStringLiteral("trusted"), QStringLiteral("other")}) {
        QProcess tool;
        tool.start(QStringLiteral(QUILLARET_SIGN_TOOL),
                   {QStringLiteral("--new-key"), m_keys.filePath(key)});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        if (key == QLatin1String("trusted")) {
            m_publicKey = QByteArray::fromBase64(tool.readAllStandardOutput().trimmed());
            // The public key must be exactly 32 bytes.
            QCOMPARE(m_publicKey.size(), 32);
        }
    }
    QProcess maker;
    maker.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(QUILLARET_MAKE_ARCHIVES), m_archives.path()});
    QVERIFY(maker.waitForFinished(60000));
    QCOMPARE(maker.exitCode(), 0);
    QVERIFY(m_server->addFile(QStringLiteral("symlink-out.tar.gz"),
                              m_archives.filePath(QStringLiteral("symlink-out.tar.gz"))));
    // An empty file, served with mode=endless to test the download size limit.
    QVERIFY(m_server->addFile(QStringLiteral("endless.tar.gz"), QByteArray()));
}

void TestUpdater::init()
{
    // Without the settings file, no check counts as done today, so every test's checkForUpdates
    // really asks. The request log is cleared so per-test counts start at zero.
    QFile::remove(settingsPath());
    m_server->clearRequests();
    makeUpdater();
    
}

void TestUpdater::cleanup()
{
    // Every reply is freed once its end is handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!replyAlive());
    // The updater goes before Global, whose settings it was built over.
    m_updater.reset();
    s_updater = nullptr;
    // Dropping Global means the next makeUpdater starts from the settings file as it is then,
    // which checkWhileDisabled relies on.
    delete Global();
}

void TestUpdater::makeUpdater()
{
    m_updater = std::make_unique<global::Updater>(Global()->settings(), Global()->version(),
                                                  global::defaultEndpoints());
    // Whether checks may run comes from Global's stored setting.
    m_updater->setEnabled(Global()->updatesEnabled());
    // 1500 ms keeps the stalled row short: the server goes silent for 8 s, and the updater gives
    // up well before that.
    m_updater->setDownloadStallTimeout(1500);
    m_updater->setPublicKey(m_publicKey);
    // Lets replyAlive see this updater's replies.
    s_updater = m_updater.get();
}

void TestUpdater::useCheck(const QString& pathAndQuery)
{
    global::Endpoints e = m_updater->endpoints();
    e.updateCheck = m_server->url(pathAndQuery);
    QVERIFY(m_updater->setEndpoints(e));
}

void TestUpdater::useDownload(const QUrl& url)
{
    global::Endpoints e = m_updater->endpoints();
    e.updateDownload = url;
    QVERIFY(m_updater->setEndpoints(e));
}

QString TestUpdater::makeInstallation(QTemporaryDir& dir)
{
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), QStringLiteral(QUILLARET_PACKAGE),
                                      QStringLiteral("-C"), dir.path()});
    if (!tar.waitForFinished() || tar.exitCode() != 0) {
        return {};
    }
    // Opening for writing creates the empty marker file.
    QFile old(dir.filePath(marker));
    if (!old.open(QIODevice::WriteOnly)) {
        return {};
    }
    // The updater is pointed at the bin folder, and the prefix returned is the folder above it.
    m_updater->setInstallDir(dir.filePath(QStringLiteral("bin")));
    return dir.path();
}

void TestUpdater::acceptedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    // https is accepted for any host.
    QTest::newRow("https") << "https://tamvir.com/latest.txt" << true;
    QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8080/latest.txt" << true;
    QTest::newRow("http on localhost") << "http://localhost/latest.txt" << true;
    QTest::newRow("http on [::1]") << "http://[::1]:9000/latest.txt" << true;
    QTest::newRow("http elsewhere") << "http://tamvir.com/latest.txt" << false;
    // Even though this address is also loopback, it is not among the accepted names.
    QTest::newRow("http on another loopback address") << "http://127.0.0.2/x" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/latest.txt" << false;
    QTest::newRow("no host") << "https:///latest.txt" << false;
}

void TestUpdater::acceptedAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    const global::Endpoints before = m_updater->endpoints();
    global::Endpoints e = before;
    e.updateDownload = QUrl(address);
    // A refused address leaves the previous endpoints in place, so the download URL is unchanged.
    QCOMPARE(m_updater->setEndpoints(e), accepted);
    QCOMPARE(m_updater->endpoints().updateDownload,
             accepted ? QUrl(address) : before.updateDownload);
}

void TestUpdater::check_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("latest"); // empty: no signal
    QTest::addColumn<bool>("marked");

    // The running version is 3.1.0; the answer 30101 is read as 3.1.1, which is newer, so an offer
    // is raised.
    QTest::newRow("newer") << "/check?body=30101"
                           << "3.1.1" << true;
    // The body decodes to "30200, abc" plus a line break. Only the leading number counts, giving
    // 3.2.0.
    QTest::newRow("newer, with a line break and a checksum") << "/check?body=30200,%20abc%0A"
                                                             << "3.2.0" << true;
    // 30100 is the running version 3.1.0, so there is no offer, but the day's check still counts
    // as done.
    QTest::newRow("same version, further fields") << "/check?body=30100,x"
                                                  << "" << true;
    QTest::newRow("older") << "/check?body=20905"
                           << "" << true;
    QTest::newRow("not a number") << "/check?body=abc"
                                  << "" << true;
    QTest::newRow("empty") << "/check?body="
                           << "" << true;
    // A well-formed answer that yields no offer still marks the day's check as done.
    QTest::newRow("a number too large for a version") << "/check?body=2147483647"
                                                       << "" << true;
    // The last four rows never get a usable answer (an HTTP error, a dropped connection, a reply
    // that never ends), so the check is not marked and may run again.
    QTest::newRow("server error") << "/check?status=500&body=30101"
                                  << "" << false;
    QTest::newRow("not found") << "/check?status=404&body=30101"
                               << "" << false;
    QTest::newRow("connection closed") << "/close"
                                       << "" << false;
    QTest::newRow("a reply that never ends") << "/endless"
                                             << "" << false;
}

void TestUpdater::check()
{
    QFETCH(QString, request);
    QFETCH(QString, latest);
    QFETCH(bool, marked);

    useCheck(request);
    QSignalSpy available(m_updater.get(), &global::Updater::updateAvailable);
    m_updater->checkForUpdates();
    // The check is asynchronous: right after the call its reply is still in flight.
    QVERIFY(replyAlive());
    QTRY_VERIFY_WITH_TIMEOUT(!replyAlive(), 10000);

    if (latest.isEmpty()) {
        QCOMPARE(available.count(), 0);
    } else {
        QCOMPARE(available.count(), 1);
        QCOMPARE(available.at(0).at(0).toString(), QStringLiteral("3.1.0"));
        QCOMPARE(available.at(0).at(1).toString(), latest);
    }
    // An unanswered check leaves lastUpdate at 1970-01-01 and writes no global/lastUpdate key,
    // which reads back as an invalid QDate.
    QCOMPARE(m_updater->lastUpdate(), marked ? QDate::currentDate() : QDate(1970, 1, 1));
    QCOMPARE(QSettings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"))
                 .value(QStringLiteral("global/lastUpdate"))
                 .toDate(),
             marked ? QDate::currentDate() : QDate());

    // The next call asks again only if this one got no answer. (Qt itself may send a request
    // twice when the connection closes before an answer.)
    const int asked = m_server->requests().size();
    QVERIFY(asked >= 1);
    // A second check on the same day sends a request only when the first got no answer.
    m_updater->checkForUpdates();
    QCOMPARE(replyAlive(), !marked);
    QTRY_VERIFY_WITH_TIMEOUT(!replyAlive(), 10000);
    QCOMPARE(m_server->requests().size() > asked, !marked);
}

void TestUpdater::checkWhileDisabled()
{
    // A store with checks turned off, read by a fresh Global and updater.
    const QByteArray stored("[global]\ncheckForUpdates=false\n");
    {
        QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    m_updater.reset();
    delete Global();
    makeUpdater();
    LogCapture log;
    useCheck(QStringLiteral("/check?body=30101"));
    m_updater->checkForUpdates();
    // No request is made at all, and the only log line says why.
    QVERIFY(!replyAlive());
    QCOMPARE(log.all(), QStringList{QStringLiteral("updates disabled")});
    m_updater.reset();
    delete Global();
    // After teardown the file holds exactly what was written, so a disabled check stores nothing,
    // not even a date.
    QCOMPARE(settingsBytes(), stored);
}

void TestUpdater::progressTotal_data()
{
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<qlonglong>("reported");
    // The updater adds one to the total it reports: 1000 goes out as 1001, and an unknown -1 goes
    // out as 0.
    QTest::newRow("known") << 1000LL << 1001LL;
    QTest::newRow("unknown") << -1LL << 0LL;
}

void TestUpdater::progressTotal()
{
    QFETCH(qlonglong, total);
    QFETCH(qlonglong, reported);
    QSignalSpy progress(m_updater.get(), &global::Updater::updateDownloadProgress);
    // The slot is called by name, so it must stay invokable with two qlonglong arguments.
    QVERIFY(QMetaObject::invokeMethod(m_updater.get(), "onUpdateDownloadProgress", Q_ARG(qlonglong, 500),
                                      Q_ARG(qlonglong, total)));
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.at(0).at(0).toLongLong(), 500LL);
    QCOMPARE(progress.at(0).at(1).toLongLong(), reported);
}

void TestUpdater::download_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("signedFile"); // the package the offer is signed for
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<QString>("failure"); // part of the logged reason; empty: installed
    QTest::addColumn<bool>("installStep"); // the failure comes from installing

    // Path on the server for the real package, reused by most rows.
    const QString file = QStringLiteral("/file/") + packageName;
    const QString package = QStringLiteral(QUILLARET_PACKAGE);
    QTest::newRow("complete") << file << package << false << "" << false;
    QTest::newRow("unknown length") << file + "?mode=unknown" << package << false << "" << false;
    // The server closes the connection early, so the download ends short.
    QTest::newRow("truncated") << file + "?mode=truncate" << package << false << "Connection closed" << false;
    QTest::newRow("stalled") << file + "?mode=stall&seconds=8" << package << false
                             << "nothing received for" << false;
    // The server redirects to the same server under the name localhost; the updater refuses to
    // follow a redirect to another host.
    QTest::newRow("redirect to another host")
        << file + "?mode=redirect&to=http://localhost:PORT" + file << package << false
        << "refused redirect" << false;
    QTest::newRow("not found") << "/file/missing.tar.gz" << package << false << "HTTP status 404"
                               << false;
    // The offer is signed for the real package, so the checksum of the garbage file does not
    // match.
    QTest::newRow("not the signed package")
        << "/file/garbage.tar.gz" << package << false << "SHA-256 mismatch" << false;
    // GARBAGE signs the offer for the garbage file itself. The checksum then matches, and the
    // failure only comes when that file is installed.
    QTest::newRow("not an archive, signed") << "/file/garbage.tar.gz"
                                            << "GARBAGE" << false << "not a package" << true;
    // ARCHIVES is replaced with the archive folder's path; the archive holds a link pointing out
    // of the tree.
    QTest::newRow("a link out of the tree, signed")
        << "/file/symlink-out.tar.gz"
        << "ARCHIVES/symlink-out.tar.gz" << false << "neither a file nor a folder" << true;
    QTest::newRow("endless") << "/file/endless.tar.gz?mode=endless" << package << false
                             << "more than the limit" << false;
    QTest::newRow("announces more than the limit")
        << file + "?mode=biglength" << package << false << "more than the limit" << false;
    // The slow trickle cannot finish within the 2000 ms deadline set below.
    QTest::newRow("past the deadline") << file + "?mode=slow&seconds=0.3" << package << false
                                       << "not done within" << false;
    QTest::newRow("unwritable prefix") << file << package << true << "cannot write to" << true;
}

void TestUpdater::download()
{
    QFETCH(QString, request);
    QFETCH(QString, signedFile);
    QFETCH(bool, unwritable);
    QFETCH(QString, failure);
    QFETCH(bool, installStep);
    // An empty failure column means the row expects the update to succeed.
    const bool success = failure.isEmpty();

    QTemporaryDir dir;
    const QString prefix = makeInstallation(dir);
    QVERIFY(!prefix.isEmpty());
    QVERIFY(!runInstalled(prefix).isEmpty());

    if (signedFile == QLatin1String("GARBAGE")) {
        signedFile = m_server->folder() + QStringLiteral("/garbage.tar.gz");
    }
    signedFile.replace(QStringLiteral("ARCHIVES"), m_archives.path());
    // Every row is offered version 30101, signed with the trusted key.
    QVERIFY(offer(signedLine(30101, signedFile, QStringLiteral("trusted"))));
    useDownload(
        m_server->url(request.replace(QStringLiteral("PORT"), QString::number(m_server->port()))));
    // Small enough that the hostile servers meet them soon.
    m_updater->setDownloadLimit(16 * 1024 * 1024);
    m_updater->setDownloadDeadline(2000);

    QSignalSpy progress(m_updater.get(), &global::Updater::updateDownloadProgress);
    QSignalSpy finished(m_updater.get(), &global::Updater::updateFinished);
    QSignalSpy installFailed(m_updater.get(), &global::Updater::updateInstallFailed);
    LogCapture log;
    // Root writes anywhere: the unwritable case runs as another user.
    const bool asNobody = unwritable && ::geteuid() == 0;
    if (unwritable && !asNobody) {
        ::chmod(QFile::encodeName(prefix).constData(), 0555);
    }
    if (asNobody) {
        // The effective user is switched only around the update call and switched back right after
        // it finishes, so the test's own file work runs as before.
        QCOMPARE(::seteuid(65534), 0);
    }
    m_updater->update(0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    if (asNobody) {
        QCOMPARE(::seteuid(0), 0);
    }
    ::chmod(QFile::encodeName(prefix).constData(), 0755);

    QCOMPARE(finished.at(0).at(0).toBool(), success);
    QCOMPARE(installFailed.count(), installStep ? 1 : 0);
    // Every row starts one download and logs one finish, whatever the outcome; failed rows also
    // log one install error.
    QCOMPARE(log.count(QStringLiteral("[update] downloading update from \"http://127.0.0.1:")), 1);
    QCOMPARE(log.count(QStringLiteral("[update] download finished")), 1);
    QCOMPARE(log.count(QStringLiteral("[update] error installing the update")), success ? 0 : 1);
    if (!failure.isEmpty()) {
        QVERIFY2(log.all().filter(QStringLiteral("[update] update failed: ")).join(QString())
                     .contains(failure),
                 qPrintable(log.all().join(QLatin1Char('\n'))));
    }
    // The total goes out one higher, so an unknown one arrives as 0.
    for (const auto& args : qAsConst(progress)) {
        // Totals are only checked for downloads that succeeded.
        if (!success) {
            break;
        }
        const qlonglong total = args.at(1).toLongLong();
        // Each total is either 0 for an unknown length, or the package size plus one.
        QVERIFY2(total == 0 || total == QFileInfo(QStringLiteral(QUILLARET_PACKAGE)).size() + 1,
                 qPrintable(QString::number(total)));
    }

    // Replaced as a whole on success; untouched otherwise. Either way the program starts.
    QCOMPARE(QFile::exists(dir.filePath(marker)), !success);
    QVERIFY(runInstalled(prefix).contains("\"Berlin\""));
    QCOMPARE(leftovers(prefix), QStringList());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("share/quillaret/res/passwd-link"))));
}

// A newer version whose line cannot be trusted is still shown (the product page has it), but
// "Update Now" downloads nothing and says it could not install.
void TestUpdater::refusedOffer_data()
{
    QTest::addColumn<QByteArray>("line"); // GOOD stands for a well-signed line
    QTest::addColumn<QString>("problem");

    // Hex form of the real package's hash, used to build lines with a checksum field.
    const QByteArray hash = m_packageSha256.toHex();
    QTest::newRow("unsigned") << QByteArray("30101") << "not signed";
    QTest::newRow("SHA-256 only") << "30101," + hash << "not signed";
    // Replaces the first two hex digits with "zz", so the field has the right length but is not
    // hex. AAAA fills the signature field.
    QTest::newRow("SHA-256 with non-hex digits")
        << "30101,zz" + hash.mid(2) + ",AAAA" << "SHA-256 field is malformed";
    // A checksum one digit short of the 64 that SHA-256 needs in hex.
    QTest::newRow("SHA-256 of 63 digits")
        << "30101," + hash.left(63) + ",AAAA" << "SHA-256 field is malformed";
    QTest::newRow("empty SHA-256 field") << "30101,," + hash << "SHA-256 field is malformed";
    QTest::newRow("signature not base64") << "30101," + hash + ",%%%" << "signature field";
    // The last three rows are placeholders that refusedOffer replaces with lines produced by the
    // signing tool.
    QTest::newRow("signature one byte off") << QByteArray("FLIP") << "does not match";
    QTest::newRow("signed by another key") << QByteArray("OTHER") << "does not match";
    QTest::newRow("signature of another version") << QByteArray("VERSION") << "does not match";
}

void TestUpdater::refusedOffer()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, problem);
    const QString package = QStringLiteral(QUILLARET_PACKAGE);
    if (line == "FLIP") {
        line = signedLine(30101, package, QStringLiteral("trusted"));
        QByteArray signature = QByteArray::fromBase64(line.mid(line.lastIndexOf(',') + 1));
        // Flips the lowest bit of byte 10 of the decoded signature, then re-encodes it after the
        // last comma.
        signature[10] = char(signature.at(10) ^ 1);
        line = line.left(line.lastIndexOf(',') + 1) + signature.toBase64();
    } else if (line == "OTHER") {
        line = signedLine(30101, package, QStringLiteral("other"));
    } else if (line == "VERSION") {
        // The signed line begins with the five digits 30101. Swapping them for 30102 keeps the
        // signature but changes what it should cover.
        line = "30102" + signedLine(30101, package, QStringLiteral("trusted")).mid(5);
    }

    LogCapture log;
    // The offer still arrives, and the refusal is logged together with its reason.
    QVERIFY(offer(line));
    QVERIFY2(log.all().filter(QStringLiteral("[update] refused the version reply")).join(QString())
                 .contains(problem),
             qPrintable(log.all().join(QLatin1Char('\n'))));
    useDownload(m_server->url(QStringLiteral("/file/") + packageName));
    QSignalSpy finished(m_updater.get(), &global::Updater::updateFinished);
    QSignalSpy installFailed(m_updater.get(), &global::Updater::updateInstallFailed);
    // With no trusted line, update fails at once: updateFinished(false) and updateInstallFailed
    // are already counted without waiting, and no /file/ request reaches the server.
    m_updater->update(0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(installFailed.count(), 1);
    QCOMPARE(m_server->requests().filter(QStringLiteral("/file/")).size(), 0);
}

void TestUpdater::checkAndSecondUpdateDuringDownload()
{
    QTemporaryDir dir;
    const QString prefix = makeInstallation(dir);
    QVERIFY(!prefix.isEmpty());
    QVERIFY(offer(signedLine(30101, QStringLiteral(QUILLARET_PACKAGE), QStringLiteral("trusted"))));
    // The slow trickle keeps the download running long enough for the two extra calls below.
    useDownload(m_server->url(QStringLiteral("/file/%1?mode=slow&seconds=0.05").arg(packageName)));

    QSignalSpy progress(m_updater.get(), &global::Updater::updateDownloadProgress);
    QSignalSpy finished(m_updater.get(), &global::Updater::updateFinished);
    m_updater->update(0);
    // Once the first progress report arrives, the download is known to be running.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 10000);
    QVERIFY(m_updater->isDownloading());
    // Neither a second "Update Now" nor the day's check may disturb the running download.
    m_updater->update(0);
    m_updater->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(!QFile::exists(dir.filePath(marker)));
    QCOMPARE(m_server->requests().filter(QStringLiteral("/file/")).size(), 1);
    // Only the offer's own check reached the server; the check made during the download sent no
    // request.
    QCOMPARE(m_server->requests().filter(QStringLiteral("/check")).size(), 1);
}

void TestUpdater::cancel()
{
    QTemporaryDir dir;
    const QString prefix = makeInstallation(dir);
    QVERIFY(!prefix.isEmpty());
    QVERIFY(offer(signedLine(30101, QStringLiteral(QUILLARET_PACKAGE), QStringLiteral("trusted"))));
    // Qt reports progress at most every 100 ms, so the data must keep coming for a while.
    useDownload(m_server->url(QStringLiteral("/file/%1?mode=slow&seconds=0.2").arg(packageName)));

    QSignalSpy progress(m_updater.get(), &global::Updater::updateDownloadProgress);
    QSignalSpy canceled(m_updater.get(), &global::Updater::updateCanceled);
    QSignalSpy finished(m_updater.get(), &global::Updater::updateFinished);
    m_updater->update(0);
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 10000);
    // Canceling after the first progress report means a running download is stopped.
    m_updater->cancelUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QCOMPARE(canceled.count(), 1);
    // A canceled update raises updateCanceled once and finishes with false. The marker shows the
    // installation was left untouched.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(QFile::exists(dir.filePath(marker)));
    QVERIFY(!m_updater->isDownloading());
}

// A rename that fails halfway (here: the second new item is missing) puts back everything
// already moved, so the old files are where they were and the new ones where they came from.
void TestUpdater::swapInUndoesOnFailure()
{
    QTemporaryDir dir;
    // Creates any missing parent folders, then writes the data; true only if every byte was
    // written.
    const auto write = [&dir](const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(dir.filePath(path)).absolutePath());
        QFile file(dir.filePath(path));
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    };
    const auto read = [&dir](const QString& path) {
        QFile file(dir.filePath(path));
        // A missing file reads as "missing", so a comparison shows where a file went astray.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    QVERIFY(write("prefix/bin/quillaret", "old program"));
    QVERIFY(write("prefix/share/quillaret/res/a", "old data"));
    QVERIFY(write("new/bin/quillaret", "new program"));

    QString error;
    // swapIn is given the new tree, the installation, a folder for the old items, and the relative
    // items to move. Here new/share/quillaret does not exist, so the second move fails, the call
    // returns false and an error message is set.
    QVERIFY(!global::platform::install::swapIn(
        dir.filePath("new"), dir.filePath("prefix"), dir.filePath("old"),
        {QStringLiteral("bin/quillaret"), QStringLiteral("share/quillaret")}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(read("prefix/bin/quillaret"), QByteArray("old program"));
    QCOMPARE(read("prefix/share/quillaret/res/a"), QByteArray("old data"));
    QCOMPARE(read("new/bin/quillaret"), QByteArray("new program"));

    // With everything there, the same call swaps both and keeps the old ones aside.
    QVERIFY(write("new/share/quillaret/res/a", "new data"));
    QVERIFY2(global::platform::install::swapIn(
                 dir.filePath("new"), dir.filePath("prefix"), dir.filePath("old"),
                 {QStringLiteral("bin/quillaret"), QStringLiteral("share/quillaret")}, &error),
             qPrintable(error));
    QCOMPARE(read("prefix/bin/quillaret"), QByteArray("new program"));
    QCOMPARE(read("prefix/share/quillaret/res/a"), QByteArray("new data"));
    // On success, each item replaced in the prefix is kept under the old folder, at the same
    // relative path.
    QCOMPARE(read("old/bin/quillaret"), QByteArray("old program"));
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
