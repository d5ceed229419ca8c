// SPDX-License-Identifier: AGPL-3.0-or-later
// Qt Quick Test runner with the program's own QML modules and context properties, so the
// tests exercise the real components against the real C++ types.
#include "app/modules.h"
#include "global/object.h"
#include "global/platform.h"
#include "ui/ui.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // The staged resources (texts, pictures, cities): this runner does not live beside
        // the program, so the path from its own place would miss them.
        Global()->setResourcePath(QStringLiteral(QUILLARET_RESOURCE_DIR "/"));
        // A test reaches nothing but loopback: the daily check stays off.
        Global()->setUpdatesEnabled(false);
        app::registerModules();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("platform"),
                                                  global::platform::name());
        engine->rootContext()->setContextProperty(QStringLiteral("updaterBuilt"),
                                                  bool(QUILLARET_UPDATER));
        engine->rootContext()->setContextProperty(
            QStringLiteral("resourcePath"),
            QUrl::fromLocalFile(Global()->resourcePath()).toString());
        // Where the tests find the interface's own files.
        engine->rootContext()->setContextProperty(
            QStringLiteral("qmlSourcePath"),
            QUrl::fromLocalFile(QStringLiteral(QUILLARET_QML_DIR "/")).toString());
    }

    void cleanupTestCase() { delete UI::instance(); }
};

QUICK_TEST_MAIN_WITH_SETUP(quillaret_qml, Setup)

#include "main.moc"
