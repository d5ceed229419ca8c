// SPDX-License-Identifier: AGPL-3.0-or-later
// Update packages unpacked in-process: what a hostile archive may carry is refused before
// anything is written, and what is written has only the modes an installation needs.
#include "global/packagearchive.h"

#include <QtTest>

#include <sys/stat.h>

// Unpacks prepared archives into fresh folders, checking the reason for each refusal and the file
// modes of what is written.
class TestPackageArchive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void unpack_data();
    void unpack();
    void stops();

private:
    // Lives as long as the test object, so every row finds the archives initTestCase built.
    QTemporaryDir m_archives;
};

void TestPackageArchive::initTestCase()
{
    // Requires /usr/bin/python3; the script, whose path comes from the build, writes every archive
    // into m_archives and must exit with 0 within 60 seconds.
    QProcess maker;
    maker.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(QUILLARET_MAKE_ARCHIVES), m_archives.path()});
    QVERIFY(maker.waitForFinished(60000));
    QCOMPARE(maker.exitCode(), 0);
}

void TestPackageArchive::unpack_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("refusal"); // part of the reason; empty: unpacked

    QTest::newRow("good") << "good" << "";
    // This archive is unpacked, but the special mode bits must be stripped, as the modes checked
    // below show.
    QTest::newRow("set-uid modes are masked") << "setuid" << "";
    QTest::newRow("absolute member") << "absolute" << "lies outside the installation";
    QTest::newRow("member with ..") << "dotdot" << "lies outside the installation";
    QTest::newRow("symbolic link out") << "symlink-out" << "neither a file nor a folder";
    QTest::newRow("the CLI as a link") << "cli-symlink" << "neither a file nor a folder";
    QTest::newRow("hard link") << "hardlink" << "neither a file nor a folder";
    QTest::newRow("device node") << "device" << "neither a file nor a folder";
    QTest::newRow("FIFO") << "fifo" << "neither a file nor a folder";
    QTest::newRow("a member twice") << "twice" << "comes twice";
    QTest::newRow("no CLI") << "no-cli" << "has no 'bin/quillaret-cli'";
    QTest::newRow("no data files") << "no-data" << "has no 'share/quillaret/res'";
    QTest::newRow("unpacks far larger") << "bomb" << "unpacks to more than";
    QTest::newRow("cut short") << "truncated" << "not a package";
    QTest::newRow("not an archive") << "garbage" << "not a package";
}

void TestPackageArchive::unpack()
{
    QFETCH(QString, archive);
    QFETCH(QString, refusal);
    QTemporaryDir destination;
    // unpack returns an empty string on success and a reason otherwise.
    const QString error = global::package::unpack(
        m_archives.filePath(archive + QStringLiteral(".tar.gz")), destination.path());
    if (!refusal.isEmpty()) {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        // Weighed before anything was written.
        QCOMPARE(QDir(destination.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot),
                 QStringList());
        // The path the absolute-member archive names must not have been created.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/quillaret-absolute")));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // lstat does not follow a link; masking with 07777 keeps the permission and special bits, and
    // a failed lstat gives zero.
    const auto mode = [&](const char* path) {
        struct stat info = {};
        ::lstat(QFile::encodeName(destination.filePath(QLatin1String(path))).constData(), &info);
        return int(info.st_mode & 07777);
    };
    QCOMPARE(mode("bin/quillaret"), 0755);
    QCOMPARE(mode("bin/quillaret-cli"), 0755);
    // In the setuid archive the data file keeps its execute bits as 0755; only the set-uid bit is
    // masked off.
    QCOMPARE(mode("share/quillaret/res/data.txt"), archive == QLatin1String("setuid") ? 0755 : 0644);
    QCOMPARE(mode("share/quillaret/res"), 0755);
    QFile data(destination.filePath(QStringLiteral("share/quillaret/res/data.txt")));
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll(), QByteArray("new data\n"));
}

void TestPackageArchive::stops()
{
    QTemporaryDir destination;
    // The stop flag is set before the call, so unpacking must end at once with "stopped".
    const std::atomic<bool> stop{true};
    const QString error = global::package::unpack(
        m_archives.filePath(QStringLiteral("good.tar.gz")), destination.path(), {}, &stop);
    QCOMPARE(error, QStringLiteral("stopped"));
}

QTEST_GUILESS_MAIN(TestPackageArchive)
#include "tst_packagearchive.moc"
