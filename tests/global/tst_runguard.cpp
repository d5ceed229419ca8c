// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/runguard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <unistd.h>
#include <cstdio>

using global::generate_key_hash;
using global::RunGuard;

namespace {

// When this variable is set, main holds a guard for its value instead of running the tests.
const char* const HoldKeyVariable = "QUILLARET_TEST_HOLD_GUARD";

// A fresh key per test keeps guards from other tests or earlier runs from meeting.
QString uniqueKey()
{
    return QStringLiteral("QuillaretTest_") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

class RunGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void keyHash_data();
    void keyHash();
    void keyHashDependsOnKeyAndSalt();
    void secondGuardIsRefusedUntilReleased();
    void holderDoesNotSeeItselfAsAnother();
    void anotherProcessBlocksUntilItEnds();
    void killedInstanceDoesNotBlock();
    void keyedBySettingsFile_data();
    void keyedBySettingsFile();

private:
    QProcess* startHolder(const QString& key);
};

void RunGuardTest::keyHash_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("salt");
    QTest::addColumn<QString>("hash");
    QTest::newRow("empty") << QString() << QString()
                           << QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // sha1("abc"): the key and the salt are joined without a separator
    QTest::newRow("joined") << QStringLiteral("ab") << QStringLiteral("c")
                            << QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d");
    // The expected hash is computed from the key's UTF-8 bytes, so the key must be hashed as
    // UTF-8.
    QTest::newRow("utf8") << QStringLiteral("ü") << QString()
                          << QString::fromLatin1(QCryptographicHash::hash(QByteArray("\xc3\xbc"),
                                                                          QCryptographicHash::Sha1)
                                                     .toHex());
}

void RunGuardTest::keyHash()
{
    QFETCH(QString, key);
    QFETCH(QString, salt);
    QFETCH(QString, hash);
    QCOMPARE(generate_key_hash(key, salt), hash);
}

void RunGuardTest::keyHashDependsOnKeyAndSalt()
{
    // A hash is 40 lowercase hex characters, the same for the same input, and different when
    // either the key or the salt changes.
    const QString a = generate_key_hash(QStringLiteral("Tamvir_Quillaret"), QStringLiteral("_memoryLockKey"));
    QCOMPARE(a.size(), 40);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(a).hasMatch());
    QCOMPARE(generate_key_hash(QStringLiteral("Tamvir_Quillaret"), QStringLiteral("_memoryLockKey")), a);
    QVERIFY(generate_key_hash(QStringLiteral("Tamvir_Quillaret"), QStringLiteral("_sharedMemoryKey")) != a);
    QVERIFY(generate_key_hash(QStringLiteral("Tamvir_Quillaret2"), QStringLiteral("_memoryLockKey")) != a);
}

void RunGuardTest::secondGuardIsRefusedUntilReleased()
{
    const QString key = uniqueKey();
    RunGuard first(key);
    QVERIFY(first.tryToRun());
    {
        RunGuard second(key);
        QVERIFY(second.isAnotherRunning());
        QVERIFY(!second.tryToRun());
    }
    // The refused guard's clean-up must not take the segment from the holder.
    RunGuard third(key);
    // Still refused after the second guard's destruction, so that destruction released nothing.
    QVERIFY(!third.tryToRun());
    first.release();
    // After release() the guard is free again, even within the same process.
    QVERIFY(third.tryToRun());
}

void RunGuardTest::holderDoesNotSeeItselfAsAnother()
{
#ifdef Q_OS_LINUX
    // Per user: two users of one machine each run their own copy.
    QVERIFY(RunGuard(QStringLiteral("k")).key().endsWith(QString::number(::getuid())));
#endif
    RunGuard guard(uniqueKey());
    QVERIFY(guard.tryToRun());
    // A guard holding its own key does not count itself as another.
    QVERIFY(!guard.isAnotherRunning());
}

// Starts this same program with the hold variable set and waits up to ten seconds for its first
// output; it returns null unless the child printed "holding". The test object is the parent, so
// the QProcess is deleted with it.
QProcess* RunGuardTest::startHolder(const QString& key)
{
    auto* holder = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(HoldKeyVariable), key);
    holder->setProcessEnvironment(env);
    holder->start(QCoreApplication::applicationFilePath(), {});
    if (!holder->waitForStarted() || !holder->waitForReadyRead(10000)) {
        return nullptr;
    }
    if (holder->readAll().trimmed() != "holding") {
        return nullptr;
    }
    return holder;
}

void RunGuardTest::anotherProcessBlocksUntilItEnds()
{
    const QString key = uniqueKey();
    QProcess* holder = startHolder(key);
    QVERIFY(holder);
    {
        RunGuard guard(key);
        QVERIFY(!guard.tryToRun());
    }
    // The holder leaves its loop on a line starting with "quit", destroys its guard and exits with
    // 0.
    holder->write("quit\n");
    QVERIFY(holder->waitForFinished(10000));
    QCOMPARE(holder->exitCode(), 0);
    RunGuard guard(key);
    QVERIFY(guard.tryToRun());
}

void RunGuardTest::killedInstanceDoesNotBlock()
{
    const QString key = uniqueKey();
    QProcess* holder = startHolder(key);
    QVERIFY(holder);
    holder->kill(); // SIGKILL: the kernel drops the lock with the process
    QVERIFY(holder->waitForFinished(10000));
    RunGuard guard(key);
    QVERIFY(guard.tryToRun());
}

// Two starts meet when they share a settings file, whatever their runtime or temporary
// folders; with different settings files both run.
void RunGuardTest::keyedBySettingsFile_data()
{
    QTest::addColumn<bool>("sameSettings");
    QTest::newRow("same settings file, other runtime and temporary folders") << true;
    QTest::newRow("other settings file") << false;
}

void RunGuardTest::keyedBySettingsFile()
{
    QFETCH(bool, sameSettings);
    // Other runtime and temporary folders for the guard below, and a second config folder for the
    // other settings file.
    QTemporaryDir runtime;
    QTemporaryDir temporary;
    QTemporaryDir otherConfig;
    const QString key = uniqueKey();
    QProcess* holder = startHolder(key);
    QVERIFY(holder);

    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    // The holder started before these changes, so only the guard below sees the new folders; with
    // the same settings file it must still meet the holder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    {
        RunGuard guard(key, sameSettings ? RunGuard::defaultSettingsFile()
                                         : otherConfig.filePath(QStringLiteral("Quillaret.conf")));
        // With the same settings file the guard is refused and sees another; with another file it
        // runs.
        QCOMPARE(guard.tryToRun(), !sameSettings);
        QCOMPARE(guard.isAnotherRunning(), sameSettings);
    }
    // Restored before the holder quits, so the last guard uses the original folders again.
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemporary);
    holder->write("quit\n");
    QVERIFY(holder->waitForFinished(10000));
    // Nothing but the lock file itself stays, and it holds nobody out.
    RunGuard guard(key);
    QVERIFY(guard.tryToRun());
}

// Run as a child: hold the guard until told to quit on stdin.
static int holdGuard(const QString& key)
{
    // Prints "refused" and exits with 1 when the key is taken; startHolder then rejects the child.
    RunGuard guard(key);
    if (!guard.tryToRun()) {
        std::puts("refused");
        return 1;
    }
    std::puts("holding");
    // Without the flush, stdout to a pipe would stay buffered and startHolder would time out.
    std::fflush(stdout);
    char line[16];
    // End of input ends the wait too, so the holder exits once the parent closes its side.
    while (std::fgets(line, sizeof line, stdin)) {
        if (QByteArray(line).startsWith("quit")) {
            break;
        }
    }
    return 0;
}

int main(int argc, char* argv[])
{
    // Checked before QCoreApplication is created, so a holder needs neither the application object
    // nor the test harness.
    const QByteArray holdKey = qgetenv(HoldKeyVariable);
    if (!holdKey.isEmpty()) {
        return holdGuard(QString::fromUtf8(holdKey));
    }
    QCoreApplication app(argc, argv);
    RunGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runguard.moc"
