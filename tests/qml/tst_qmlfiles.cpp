// SPDX-License-Identifier: AGPL-3.0-or-later
// Every QML file of the interface compiles against the real modules, so a broken file fails
// here instead of at a user's start.
#include "app/modules.h"
#include "ui/ui.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

class TestQmlFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        app::registerModules();
    }

    void compiles_data()
    {
        QTest::addColumn<QString>("path");
        const QDir root(QStringLiteral(QUILLARET_QML_DIR));
        QDirIterator it(root.path(), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        int count = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QTest::newRow(qPrintable(root.relativeFilePath(path))) << path;
            ++count;
        }
        QVERIFY2(count > 0, "no QML files found");
    }

    void compiles()
    {
        QFETCH(QString, path);
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl::fromLocalFile(path));
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }

    void cleanupTestCase() { delete UI::instance(); }
};

QTEST_MAIN(TestQmlFiles)

#include "tst_qmlfiles.moc"
