// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/modules.h"
#include "global/logging.h"
#include "global/runguard.h"
#include "ui/ui.h"

#include <QApplication>
#include <QDebug>
#include <QThreadPool>

#include <memory>

int main(int argc, char* argv[])
{
    auto guard = std::make_unique<global::RunGuard>(QStringLiteral("Tamvir_Quillaret"));
    if (!guard->tryToRun()) {
        return 0;
    }

    // The interface scales itself; Qt must neither scale it nor use the screen's font dpi.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);

    auto app = std::make_unique<QApplication>(argc, argv);
    qCDebug(lcGlobal).noquote()
        << QStringLiteral("app path is '%1'").arg(QCoreApplication::applicationDirPath());

    // Queued work nobody will see must not keep the process (and its lock) alive.
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit,
                     [] { QThreadPool::globalInstance()->clear(); });

    app::registerModules();
    app::startTestProbe(UI::instance());

    UI::instance()->init();
    const int result = app->exec();

    // The window and its QML engine cannot outlive the application object.
    delete UI::instance();
    app.reset();
    guard.reset();
    return result;
}
