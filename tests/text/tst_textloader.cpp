// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/document.h"
#include "text/loader.h"

#include "tests/common/logcapture.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <thread>

namespace {

// Creates or truncates the file and writes all of data. A failed check is recorded against the
// running test and returns from this helper only. The path in the message shows which file could
// not be opened.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// The transform is its own inverse: the unscramble test shows that applying it twice gives back
// the input. So this one call with the default key produces the scrambled form that the loader
// reads back.
QByteArray scramble(const QByteArray& plain)
{
    return text::Loader::unscramble(plain, text::Loader::defaultKey());
}

// Plain byte-by-byte exclusive-or with the key repeated over the whole file.
QByteArray referenceXor(QByteArray data, const QByteArray& key)
{
    // The key index wraps, so with key "abc" byte 4 uses key[1]. The key position carries on
    // across the whole buffer and never restarts. The key must not be empty, or the modulo divides
    // by zero.
    for (int i = 0; i < data.size(); ++i) {
        data[i] = char(data[i] ^ key[i % key.size()]);
    }
    // data was taken by value, so the caller's array is left unchanged.
    return data;
}

// One documentLoaded emission as it reached the test's thread. The document pointer is then owned
// by the test, which wraps it in a unique_ptr to free it.
struct Delivery
{
    QString name;
    text::Document* document = nullptr;
};

} // namespace

// Slots run in declaration order. nothingIsDeliveredAfterQuit has to stay last because it ends the
// application's event loop. init gives every test function, and every data row, a fresh temporary
// directory.
class TestLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fallback_data();
    void fallback();
    void notPlainFilesAreRefused_data();
    void notPlainFilesAreRefused();
    void unscramble_data();
    void unscramble();
    void scrambleToolThenLoad();
    void eachLoadDeliversItsOwnDocument();
    void destructionWaitsForRunningLoad();
    void qmlModule();
    void qmlReceivesDocument();
    void nothingIsDeliveredAfterQuit();

private:
    // Loads one name and returns what reached this (the GUI) thread, queued as QML gets it.
    QVector<Delivery> loadAndCollect(text::Loader& loader, const QStringList& names);

    // Replaced in each init. The previous QTemporaryDir is destroyed there, which removes its
    // directory and every file a test wrote.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLoader::initTestCase()
{
    // Runs once before any test, so the QML tests below can import the Text module and reach
    // TextLoader.
    text::Loader::registerTypes();
}

void TestLoader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Expects the loads to run in the global thread pool. waitForDone blocks until every load has
// finished and posted its signal. processEvents then runs the queued slot calls, so the returned
// vector holds everything delivered. If these two steps were swapped, late deliveries would be
// missed.
QVector<Delivery> TestLoader::loadAndCollect(text::Loader& loader, const QStringList& names)
{
    QVector<Delivery> deliveries;
    // The receiver lives on this thread, so emissions from a worker are queued here, as QML
    // receives them. It is destroyed on return, which cuts the connection, so no later emission
    // can write into the destroyed deliveries vector.
    QObject context;
    connect(&loader, &text::Loader::documentLoaded, &context,
            [&deliveries](const QString& name, text::Document* document) {
                deliveries.append({name, document});
            });
    for (const QString& name : names) {
        loader.load(name);
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return deliveries;
}

void TestLoader::fallback_data()
{
    // plainFile is written with "from plain" under key "a". scrambledFile is written as the
    // scrambled form of scrambledSource. request is the name passed to load. delivered says
    // whether a signal must arrive, and expected is what key "a" should return.
    QTest::addColumn<QString>("plainFile");
    QTest::addColumn<QString>("scrambledFile");
    QTest::addColumn<QByteArray>("scrambledSource");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QStringList>("expected");

    const QByteArray fromEnc = QByteArrayLiteral("### a\nfrom enc\n");
    const QStringList plain{QStringLiteral("from plain")};
    const QStringList enc{QStringLiteral("from enc")};
    const QString doc = QStringLiteral("doc.txt");
    // A null string: fallback skips writing any file whose column is empty.
    const QString none;

    QTest::newRow("plain only") << doc << none << fromEnc << doc << true << plain;
    // Only doc.txt.enc exists, so a request for doc.txt must be served from the scrambled file.
    QTest::newRow("only .enc, requested plain")
        << none << QStringLiteral("doc.txt.enc") << fromEnc << doc << true << enc;
    QTest::newRow("both: the plain file wins")
        << doc << QStringLiteral("doc.txt.enc") << fromEnc << doc << true << plain;
    // A name ending in upper-case .ENC that opens is itself unscrambled, and no further suffix is
    // tried.
    QTest::newRow(".ENC that opens is unscrambled")
        << none << QStringLiteral("doc.ENC") << fromEnc << QStringLiteral("doc.ENC") << true << enc;
    QTest::newRow(".ENC that does not open falls back to .ENC.enc")
        << none << QStringLiteral("doc.ENC.enc") << fromEnc << QStringLiteral("doc.ENC") << true
        << enc;
    // A requested .enc file that is missing still delivers a document, but with no entries, and
    // logs no failure.
    QTest::newRow("missing .enc gives an empty document")
        << none << none << fromEnc << QStringLiteral("doc.enc") << true << QStringList();
    // doc.enc.enc is present but must not be read: the result stays empty.
    QTest::newRow("missing .enc tries nothing else")
        << none << QStringLiteral("doc.enc.enc") << fromEnc << QStringLiteral("doc.enc") << true
        << QStringList();
    // An existing but empty scrambled file gives a valid document with no entries.
    QTest::newRow("empty .enc gives an empty document")
        << none << QStringLiteral("doc.txt.enc") << QByteArray() << doc << true << QStringList();
    // With neither file present, no signal arrives and a failure line is logged instead.
    QTest::newRow("missing file delivers nothing")
        << none << none << fromEnc << doc << false << QStringList();
}

void TestLoader::fallback()
{
    QFETCH(QString, plainFile);
    QFETCH(QString, scrambledFile);
    QFETCH(QByteArray, scrambledSource);
    QFETCH(QString, request);
    QFETCH(bool, delivered);
    QFETCH(QStringList, expected);

    if (!plainFile.isEmpty()) {
        writeFile(m_dir->filePath(plainFile), QByteArrayLiteral("### a\nfrom plain\n"));
    }
    if (!scrambledFile.isEmpty()) {
        writeFile(m_dir->filePath(scrambledFile), scramble(scrambledSource));
    }
    const QString path = m_dir->filePath(request);

    // Created before the loader, so the "Opening" line and any failure line are captured.
    LogCapture capture;
    text::Loader loader;
    const QVector<Delivery> deliveries = loadAndCollect(loader, {path});
    const QStringList log = capture.all();
    // Every attempt, successful or not, first logs the full requested path.
    QCOMPARE(log.value(0), QStringLiteral("Opening text file ") + path);

    if (!delivered) {
        QCOMPARE(deliveries.size(), 0);
        QCOMPARE(log.value(1), QStringLiteral("Failed to open file ") + path);
        return;
    }
    QCOMPARE(deliveries.size(), 1);
    // Taken at once, so the document is freed even when a later check fails and returns early.
    const std::unique_ptr<text::Document> document(deliveries.first().document);
    QCOMPARE(deliveries.first().name, path);
    QVERIFY(document->isValid());
    QCOMPARE(document->getEntries({QStringLiteral("a")}), expected);
    // A successful load, including the empty-document cases, logs nothing after the opening line.
    QCOMPARE(log.size(), 1);
}

void TestLoader::notPlainFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a pipe, whose open would block") << "fifo";
    QTest::newRow("a folder") << "folder";
}

// Both kinds are created under the plain name doc.txt, so the normal lookup reaches them. Opening
// a FIFO with no writer would block the worker, and waitForDone in loadAndCollect would then hang.
// So refusing it before the open is what keeps this test finishing. The failure message is
// expected as the second log line.
void TestLoader::notPlainFilesAreRefused()
{
    QFETCH(QString, kind);
    const QString path = m_dir->filePath(QStringLiteral("doc.txt"));
    if (kind == QLatin1String("fifo")) {
        // mkfifo returns 0 on success. Mode 0600 gives the owner read and write only.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("doc.txt")));
    }
    LogCapture capture;
    text::Loader loader;
    const QVector<Delivery> deliveries = loadAndCollect(loader, {path});
    QCOMPARE(deliveries.size(), 0);
    QCOMPARE(capture.all().value(1), QStringLiteral("Failed to open file ") + path);
}

void TestLoader::unscramble_data()
{
    // Sizes sit at and around the boundaries named in the rows: empty, single byte, one key
    // length, and either side of one and two blocks. The last row repeats the block-straddling
    // size with a short key other than the default.
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("key");

    const QString key = text::Loader::defaultKey();
    QTest::newRow("empty") << 0 << key;
    QTest::newRow("one byte") << 1 << key;
    QTest::newRow("one key length") << 21 << key;
    QTest::newRow("just under one block") << 10499 << key;
    QTest::newRow("one block") << 10500 << key;
    QTest::newRow("two blocks, one byte in the second") << 10501 << key;
    QTest::newRow("three blocks") << 25000 << key;
    QTest::newRow("other key, odd length") << 10501 << QStringLiteral("abc");
}

void TestLoader::unscramble()
{
    QFETCH(int, size);
    QFETCH(QString, key);

    // Every byte is overwritten by the loop below, so no uninitialised byte reaches the
    // comparison.
    QByteArray plain(size, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char& c : plain) {
        // A fixed-seed linear congruential step, so every run produces the same bytes and a
        // failure reproduces.
        seed = seed * 1103515245u + 12345u;
        // Takes the top 8 bits of the state, because the low bits of such a generator repeat with
        // short periods.
        c = char(seed >> 24);
    }
    const QByteArray scrambled = text::Loader::unscramble(plain, key);
    // The reference keeps one key position across the whole buffer. Output that restarted the key
    // at each block would differ from it for sizes past one block.
    QCOMPARE(scrambled, referenceXor(plain, key.toLatin1()));
    // Applying the transform a second time must restore the input exactly.
    QCOMPARE(text::Loader::unscramble(scrambled, key), plain);
}

void TestLoader::scrambleToolThenLoad()
{
    // Covers text before any header, several keys in one header split by ';', a block under two
    // headers in a row, and a UTF-8 "ä", so non-ASCII bytes survive the round trip.
    const QByteArray plain = QByteArrayLiteral("intro\n"
                                               "### General;Moon@Aries\nfirst\n\n"
                                               "### General;md1\n### Mood\nsecond\n\n"
                                               "### Mood;Moon@Aries\nthird, with \xc3\xa4\n");
    const QString plainPath = m_dir->filePath(QStringLiteral("plain.txt"));
    const QString encPath = m_dir->filePath(QStringLiteral("doc.txt.enc"));
    const QString backPath = m_dir->filePath(QStringLiteral("back.txt"));
    writeFile(plainPath, plain);

    // The first run scrambles the plain file. The second feeds the scrambled file back through the
    // same tool, which must restore the original because the transform is its own inverse.
    for (const auto& [in, out] : {qMakePair(plainPath, encPath), qMakePair(encPath, backPath)}) {
        QProcess tool;
        // The tool's path comes from a macro supplied by the build.
        tool.start(QStringLiteral(QUILLARET_TEXTSCRAMBLE), {in, out});
        // waitForFinished waits up to its default 30 s and returns false if the tool never started
        // or did not finish.
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
    }
    QFile enc(encPath);
    QVERIFY(enc.open(QIODevice::ReadOnly));
    // The external tool and the in-process transform must produce identical bytes.
    QCOMPARE(enc.readAll(), scramble(plain));
    QFile back(backPath);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), plain);

    text::Loader loader;
    // "doc.txt" does not exist, so this load reaches doc.txt.enc through the fallback, while the
    // first load reads the plain file directly.
    const QVector<Delivery> deliveries =
        loadAndCollect(loader, {plainPath, m_dir->filePath(QStringLiteral("doc.txt"))});
    QCOMPARE(deliveries.size(), 2);
    // The two loads run side by side, so either may arrive first.
    const bool plainFirst = deliveries.at(0).name == plainPath;
    std::unique_ptr<text::Document> first(deliveries.at(plainFirst ? 0 : 1).document);
    std::unique_ptr<text::Document> second(deliveries.at(plainFirst ? 1 : 0).document);
    // The lower-case "mood" must still find entries, so key matching is expected to ignore case.
    // "md1" with "Mood" reaches the block that follows the two headers in a row.
    const QList<QStringList> queries = {{QStringLiteral("General")},
                                        {QStringLiteral("Mood")},
                                        {QStringLiteral("Moon@Aries"), QStringLiteral("mood")},
                                        {QStringLiteral("md1"), QStringLiteral("Mood")}};
    for (const QStringList& keys : queries) {
        // Checked first so the comparison below cannot pass with two empty lists.
        QVERIFY(!first->getEntries(keys).isEmpty());
        QCOMPARE(second->getEntries(keys), first->getEntries(keys));
    }
}

// Eight loads of one path must yield eight separate Document objects with the same content. None
// may be shared or reused between deliveries.
void TestLoader::eachLoadDeliversItsOwnDocument()
{
    const QString path = m_dir->filePath(QStringLiteral("doc.txt"));
    writeFile(path, QByteArrayLiteral("### a\nx\n"));

    text::Loader loader;
    QStringList names;
    for (int i = 0; i < 8; ++i) {
        names.append(path);
    }
    const QVector<Delivery> deliveries = loadAndCollect(loader, names);
    QCOMPARE(deliveries.size(), 8);
    QSet<text::Document*> distinct;
    for (const Delivery& delivery : deliveries) {
        std::unique_ptr<text::Document> document(delivery.document);
        distinct.insert(document.get());
        // Built on a worker, handed to the GUI thread for QML, which owns it from then on.
        QCOMPARE(document->thread(), QCoreApplication::instance()->thread());
        QCOMPARE(document->parent(), nullptr);
        // With no parent and JavaScript ownership, a QML engine may collect the document. Here no
        // engine holds it, so the unique_ptr deletes it.
        QCOMPARE(QQmlEngine::objectOwnership(document.get()), QQmlEngine::JavaScriptOwnership);
        QCOMPARE(document->getEntries({QStringLiteral("a")}), QStringList{QStringLiteral("x")});
    }
    // A repeated pointer would shrink the set below eight.
    QCOMPARE(distinct.size(), 8);
}

// The loader is on the heap so the test decides exactly when its destructor runs.
void TestLoader::destructionWaitsForRunningLoad()
{
    const QString path = m_dir->filePath(QStringLiteral("doc.txt"));
    writeFile(path, QByteArrayLiteral("### a\nx\n"));

    auto* loader = new text::Loader;
    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> finished{false};
    std::atomic<text::Document*> received{nullptr};
    // Holds the worker inside the signal while the loader is being destroyed.
    connect(
        loader, &text::Loader::documentLoaded, loader,
        [&](const QString&, text::Document* document) {
            // Atomic because it is written on the worker and read on the test thread after the
            // delete.
            received = document;
            entered.release();
            // Blocks the worker inside the emission until the releaser thread frees it.
            release.acquire();
            // Set only after the worker has been released, so seeing it true after the delete
            // proves the destructor waited.
            finished = true;
        },
        Qt::DirectConnection);
    loader->load(path);
    // Up to 30 s for the worker to enter the slot, so the delete below surely happens while the
    // load is running.
    QVERIFY(entered.tryAcquire(1, 30000));

    // Waits 200 ms, long enough for the main thread to be inside the destructor, then releases the
    // worker. Without this thread, a destructor that waits would wait forever.
    std::thread releaser([&release] {
        QThread::msleep(200);
        release.release();
    });
    // Must not return until the worker has left the slot. If it returned earlier, finished would
    // still be false.
    delete loader;
    QVERIFY(finished);
    releaser.join();
    // The delivered document belongs to the test and is freed here.
    delete received.load();
}

// TextDocument must be registered as non-creatable, so instantiating it in QML fails with an error
// mentioning "not creatable". TextLoader must resolve to a text::Loader instance.
void TestLoader::qmlModule()
{
    QQmlEngine engine;
    QQmlComponent document(&engine);
    // An empty URL is enough because nothing is loaded relative to it.
    document.setData("import QtQml 2.0\nimport Text 1.0\nTextDocument {}\n", QUrl());
    QVERIFY(document.isError());
    QVERIFY2(document.errorString().contains(QLatin1String("not creatable")),
             qPrintable(document.errorString()));

    QQmlComponent singleton(&engine);
    singleton.setData(
        "import QtQml 2.0\nimport Text 1.0\nQtObject { property var l: TextLoader }\n", QUrl());
    std::unique_ptr<QObject> object(singleton.create());
    QVERIFY2(object, qPrintable(singleton.errorString()));
    // A property var holding a QObject comes back as a QObject* that can be cast to the loader
    // type.
    QVERIFY(qobject_cast<text::Loader*>(object->property("l").value<QObject*>()));
}

// The texts page's road: QML asks the singleton, receives the document and queries it.
void TestLoader::qmlReceivesDocument()
{
    const QString path = m_dir->filePath(QStringLiteral("doc.txt"));
    writeFile(path, QByteArrayLiteral("### General;Moon@Aries\nbold start\n### Mood\nx\n"));

    QQmlEngine engine;
    // Passes the temporary path into QML, where the load is started once the component is
    // complete.
    engine.rootContext()->setContextProperty(QStringLiteral("documentPath"), path);
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.0\n"
                      "import Text 1.0\n"
                      "QtObject {\n"
                      "    property var entries: []\n"
                      "    property bool valid: false\n"
                      "    property Connections c: Connections {\n"
                      "        target: TextLoader\n"
                      "        function onDocumentLoaded(name, document) {\n"
                      "            valid = document.isValid\n"
                      "            entries = document.getEntries(['general', 'Moon@Aries'])\n"
                      "        }\n"
                      "    }\n"
                      "    Component.onCompleted: TextLoader.load(documentPath)\n"
                      "}\n",
                      QUrl());
    // Creation runs Component.onCompleted, which starts the load. The answer comes back later
    // through the queued signal.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // Polls with event processing until the delivery runs the handler or the default timeout
    // expires. "general" in lower case matches "General". The expected list holds only the text
    // under the header naming both General and Moon@Aries, not the Mood block's "x".
    QTRY_COMPARE(object->property("entries").toStringList(),
                 QStringList{QStringLiteral("bold start")});
    QVERIFY(object->property("valid").toBool());
}

// Runs last: the application emits aboutToQuit only once.
void TestLoader::nothingIsDeliveredAfterQuit()
{
    const QString path = m_dir->filePath(QStringLiteral("doc.txt"));
    writeFile(path, QByteArrayLiteral("### a\nx\n"));

    text::Loader loader;
    // Queued for the first pass of the event loop, so exec returns at once after the application
    // has emitted aboutToQuit. The loader exists by then and can react.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // Two loads after quitting must both deliver nothing. The file is present, so a missing file
    // cannot explain the empty result.
    QCOMPARE(loadAndCollect(loader, {path, path}).size(), 0);
}

QTEST_GUILESS_MAIN(TestLoader)
#include "tst_textloader.moc"
