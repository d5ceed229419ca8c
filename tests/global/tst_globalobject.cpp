// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/object.h"
#include "global/updater.h"
#include "global/platform.h"
#include "tests/common/watchdog.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

#include <memory>
#include <new>

namespace {

// The store lies under XDG_CONFIG_HOME; with that variable unset the path would start at the root
// folder, so the test run has to set it.
QString settingsPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tamvir/Quillaret.conf");
}

// What another process would read from the store right now.
QVariant storedValue(const QString& key)
{
    // A fresh QSettings on each call, so the value comes from the file and not from the values an
    // Object holds in memory.
    QSettings settings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"));
    return settings.value(key);
}

} // namespace

class TestObject : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startValues_data();
    void startValues();
    void setUpdatesEnabled_data();
    void setUpdatesEnabled();
    void singleInstance();
    void productAndVersion();
    void resourcePath_data();
    void resourcePath();
    void defaultEndpointsAreHttps();
    void qmlSingleton();
    // Last: Qt keeps the unsaved values of a store it could not write for the whole process.
    void writeToBrokenStore();
    void oddStoreFiles_data();
    void oddStoreFiles();
};

// Removes the store whether it is a file or a folder, since startValues, writeToBrokenStore and
// oddStoreFiles put other things at its path; mkpath first, so that tests can write the file.
void TestObject::init()
{
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    QFile::remove(settingsPath());
    QDir(settingsPath()).removeRecursively();
}

void TestObject::cleanup()
{
    // Global() creates an object when none exists (see singleInstance), so this leaves no object
    // alive; the store is then wiped again.
    delete Global();
    init();
}

void TestObject::startValues_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file at all
    QTest::addColumn<bool>("updatesEnabled");
    QTest::addColumn<QDate>("lastUpdate");

    // The lastUpdate reported whenever no valid day is stored: missing, malformed or in the
    // future.
    const QDate epoch(1970, 1, 1);
    QTest::newRow("first start") << QByteArray() << true << epoch;
    QTest::newRow("stored values")
        << QByteArray("[global]\ncheckForUpdates=false\nlastUpdate=2024-05-01\n") << false
        << QDate(2024, 5, 1);
    // Values of the wrong type fall back to the defaults: updates on and the epoch.
    QTest::newRow("values of the wrong kind")
        << QByteArray("[global]\nlastUpdate=yesterday\ncheckForUpdates=@Rect(1 2 3 4)\n") << true
        << epoch;
    // A clock once set wrong must not stop the checks until that day comes.
    QTest::newRow("a day in the future")
        << QByteArray("[global]\nlastUpdate=2999-01-01\n") << true << epoch;
    // The size minus the terminator keeps the embedded zero bytes in the file; the object must
    // still start with the defaults.
    static const char garbage[] = "\x00\xff\xfe[glo\nbal]]\x01=\x02\n\n=\n@Variant(\x00\x00\x00";
    QTest::newRow("binary garbage") << QByteArray(garbage, sizeof(garbage) - 1) << true << epoch;
    // This marker makes startValues create a folder at the store path instead of writing a file.
    QTest::newRow("unreadable") << QByteArray("directory") << true << epoch;
}

void TestObject::startValues()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, updatesEnabled);
    QFETCH(QDate, lastUpdate);

    if (file == "directory") {
        // A folder where the file should be cannot be read, not even by root.
        QVERIFY(QDir().mkpath(settingsPath()));
    } else if (!file.isNull()) {
        QFile out(settingsPath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The QFile closes at the end of this block, so the bytes are on disk before the object
        // reads them.
        out.write(file);
    }

    // The object reads its values at construction, from whatever the rows above left at the store
    // path.
    global::Object object;
    QCOMPARE(object.updatesEnabled(), updatesEnabled);
    // The updater reads the day of the last check from the same store.
    QCOMPARE(global::Updater(object.settings(), object.version(), object.endpoints()).lastUpdate(),
             lastUpdate);
    // settings() must stay non-null even when the store could not be read.
    QVERIFY(object.settings());
}

// A folder at the store path makes the write fail, yet the value and the signal must still change
// in memory.
void TestObject::writeToBrokenStore()
{
    QVERIFY(QDir().mkpath(settingsPath()));
    global::Object object;
    QSignalSpy spy(&object, &global::Object::updatesEnabledChanged);
    object.setUpdatesEnabled(false);
    // sync forces the write attempt, and only then does status show AccessError.
    object.settings()->sync();
    QCOMPARE(object.settings()->status(), QSettings::AccessError);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!object.updatesEnabled());
}

void TestObject::setUpdatesEnabled_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
    QTest::addColumn<bool>("value");
    QTest::addColumn<int>("emitted");

    // With nothing stored, updates default to on, so setting true changes nothing and emits
    // nothing.
    QTest::newRow("default, same") << QVariant() << true << 0;
    QTest::newRow("default, switched off") << QVariant() << false << 1;
    QTest::newRow("off, same") << QVariant(false) << false << 0;
    QTest::newRow("off, switched on") << QVariant(false) << true << 1;
}

void TestObject::setUpdatesEnabled()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, value);
    QFETCH(int, emitted);

    // This QSettings writes the file when it is destroyed at the end of the block, before the
    // object below reads it.
    if (stored.isValid()) {
        QSettings settings(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"));
        settings.setValue(QStringLiteral("global/checkForUpdates"), stored);
    }
    // Raw bytes of the store before the change, or an empty array when there is no file.
    const QByteArray before = [] {
        QFile in(settingsPath());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();

    {
        global::Object object;
        QSignalSpy spy(&object, &global::Object::updatesEnabledChanged);
        // When the value changes, the signal's one argument must be the new value.
        object.setUpdatesEnabled(value);
        QCOMPARE(object.updatesEnabled(), value);
        QCOMPARE(spy.count(), emitted);
        if (emitted) {
            QCOMPARE(spy.first().first().toBool(), value);
        }
    }

    // Read after the object's scope has ended.
    QFile in(settingsPath());
    const QByteArray after = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    // An unchanged value must leave the file byte for byte as it was: the setter must not write it
    // again, not even the same content.
    if (emitted == 0) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(storedValue(QStringLiteral("global/checkForUpdates")).toBool(), value);
        // A new object must read the stored value back, so the change outlives the instance.
        global::Object again;
        QCOMPARE(again.updatesEnabled(), value);
    }
}

void TestObject::singleInstance()
{
    {
        global::Object first;
        QCOMPARE(global::Object::instance(), &first);
        QCOMPARE(Global(), &first);
        // A second live object is refused by a std::bad_alloc thrown from its construction.
        QVERIFY_EXCEPTION_THROWN(global::Object second, std::bad_alloc);
        // The refused construction must leave the first one in place.
        QCOMPARE(Global(), &first);
    }
    // With no object alive, Global() creates one and then keeps returning that same one; cleanup
    // deletes it.
    global::Object* created = Global();
    QVERIFY(created);
    QCOMPARE(Global(), created);
    QVERIFY_EXCEPTION_THROWN(global::Object second, std::bad_alloc);
}

void TestObject::productAndVersion()
{
    // init leaves no object, so Global() creates one here.
    QCOMPARE(Global()->product(), QStringLiteral("Quillaret"));
    QCOMPARE(Global()->version(), QStringLiteral(QUILLARET_PROJECT_VERSION));
}

void TestObject::resourcePath_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("executableDir");
    QTest::addColumn<QString>("expected");

    // The rules only append to the folder they are given; ".." is not resolved, so the expected
    // paths keep it.
    QTest::newRow("bundle") << QStringLiteral("bundle")
                            << QStringLiteral("/Applications/X.app/Contents/MacOS")
                            << QStringLiteral(
                                   "/Applications/X.app/Contents/MacOS/../Resources/res/");
    QTest::newRow("prefix") << QStringLiteral("prefix") << QStringLiteral("/usr/local/bin")
                            << QStringLiteral("/usr/local/bin/../share/quillaret/res/");
    // A blank in the folder is kept as it stands, unquoted.
    QTest::newRow("prefix, blank in path")
        << QStringLiteral("prefix") << QStringLiteral("/home/a b/stage/bin")
        << QStringLiteral("/home/a b/stage/bin/../share/quillaret/res/");
}

void TestObject::resourcePath()
{
    QFETCH(QString, layout);
    QFETCH(QString, executableDir);
    QFETCH(QString, expected);

    const QString path = layout == QStringLiteral("bundle")
                             ? global::platform::bundleResourcePath(executableDir)
                             : global::platform::prefixResourcePath(executableDir);
    QCOMPARE(path, expected);

    // The running program uses its own platform's rule on its own folder.
    QCOMPARE(Global()->resourcePath(),
             global::platform::resourcePath(QCoreApplication::applicationDirPath()));
    // The rule builds on the program's folder, so the result starts with that folder.
    QVERIFY(Global()->resourcePath().startsWith(QCoreApplication::applicationDirPath()));
}

void TestObject::defaultEndpointsAreHttps()
{
    // Static defaults, available without an object; each must be a valid https URL with a host.
    const global::Endpoints e = global::Object::defaultEndpoints();
    for (const QUrl& url : {e.help, e.productPage, e.updateCheck, e.updateDownload}) {
        QVERIFY2(url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty(),
                 qPrintable(url.toString()));
    }
    QCOMPARE(Global()->endpoints().updateCheck, e.updateCheck);

    // A plain http address on loopback, which endpoints() must then return from setEndpoints.
    const QUrl local(QStringLiteral("http://127.0.0.1:8080/latest.txt"));
    Global()->setEndpoints({e.help, e.productPage, local, e.updateDownload});
    QCOMPARE(Global()->endpoints().updateCheck, local);
}

void TestObject::qmlSingleton()
{
    // Registers the singleton under the module the QML below imports as "Global 1.0"; it must
    // happen before the component is created.
    global::Object::registerTypes();
    // QPointer becomes null if the engine deletes the object, which the check after the engine's
    // scope relies on.
    QPointer<global::Object> object = Global();
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // hasCheck only tests that checkForUpdates is callable from QML; onCompleted writes
        // through the singleton to the C++ object.
        component.setData("import QtQml 2.2\n"
                          "import Global 1.0\n"
                          "QtObject {\n"
                          "  property string version: Global.version\n"
                          "  property string product: Global.product\n"
                          "  property string resourcePath: Global.resourcePath\n"
                          "  property bool hasCheck: typeof Global.checkForUpdates === 'function'\n"
                          "  Component.onCompleted: Global.updatesEnabled = false\n"
                          "}\n",
                          QUrl());
        // create() returns null when the QML fails, and the error string is then shown.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QCOMPARE(root->property("version").toString(), QStringLiteral(QUILLARET_PROJECT_VERSION));
        QCOMPARE(root->property("product").toString(), QStringLiteral("Quillaret"));
        QCOMPARE(root->property("resourcePath").toString(), object->resourcePath());
        QVERIFY(root->property("hasCheck").toBool());
        QVERIFY(!object->updatesEnabled());
    }
    // The engine is gone; the program's object is not.
    QVERIFY(object);
    QCOMPARE(Global(), object.data());
    // The change made from QML must reach the store, as another process would read it.
    object->settings()->sync();
    QCOMPARE(storedValue(QStringLiteral("global/checkForUpdates")).toBool(), false);
}

// What stands where the store or its lock should be never holds up the start.
void TestObject::oddStoreFiles_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("storedKept"); // the stored value is read and a new one written
    // A FIFO's content cannot be read as the store, so the default, on, applies and storedKept is
    // false.
    QTest::newRow("FIFO as the store") << "fifo-store" << false;
    QTest::newRow("folder as the lock") << "folder-lock" << true;
    QTest::newRow("FIFO as the lock") << "fifo-lock" << true;
}

void TestObject::oddStoreFiles()
{
    QFETCH(QString, what);
    QFETCH(bool, storedKept);
    // The lock file sits next to the store, at its path plus ".lock".
    const QString lock = settingsPath() + QStringLiteral(".lock");
    {
        QFile out(settingsPath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[global]\ncheckForUpdates=false\n");
    }
    // The store is written first, then either replaced by a FIFO or given a folder or a FIFO where
    // its lock goes.
    if (what == QLatin1String("fifo-store")) {
        QVERIFY(QFile::remove(settingsPath()));
        QCOMPARE(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);
    } else if (what == QLatin1String("folder-lock")) {
        QVERIFY(QDir().mkpath(lock + QStringLiteral("/inner")));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    }
    {
        // Guards this block against hanging while the store or its lock is opened.
        const Watchdog watchdog("opening the settings store", 20);
        global::Object object;
        // With a readable store the stored false is read; with a FIFO store, the default true.
        QCOMPARE(object.updatesEnabled(), !storedKept);
        // Flipping the value and syncing makes the object attempt a write past the odd store or
        // lock.
        object.setUpdatesEnabled(!object.updatesEnabled());
        object.settings()->sync();
    }
    if (storedKept) {
        // The flipped value, true, must have reached the store in spite of the odd lock.
        QCOMPARE(storedValue(QStringLiteral("global/checkForUpdates")).toBool(), true);
    } else {
        // The FIFO is still a FIFO: nothing replaced it.
        QVERIFY(!QFileInfo(settingsPath()).isFile());
        QFile::remove(settingsPath());
    }
    // Clears every entry named after the lock with a ".stale-" suffix so the next row starts
    // clean; QDir::System is needed for entryList to list FIFOs.
    const QStringList aside = QDir(QFileInfo(settingsPath()).path())
                                  .entryList({QStringLiteral("Quillaret.conf.lock.stale-*")},
                                             QDir::AllEntries | QDir::System);
    for (const QString& name : aside) {
        // removeRecursively clears folders and QFile::remove clears files and FIFOs, so each entry
        // is handled whatever its kind.
        QDir(QFileInfo(settingsPath()).path() + '/' + name).removeRecursively();
        QFile::remove(QFileInfo(settingsPath()).path() + '/' + name);
    }
}

QTEST_GUILESS_MAIN(TestObject)
#include "tst_globalobject.moc"
