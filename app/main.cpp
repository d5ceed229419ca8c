// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/modules.h"
#include "global/logging.h"
#include "global/platform.h"
#include "global/runguard.h"
#include "global/terminate.h"
#include "ui/ui.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QLoggingCategory>
#include <QThreadPool>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const Usage =
    "Usage: quillaret [--verbose] [Qt options]\n"
    "\n"
    "A moon calendar: the Moon's phase, lunar day, sign, rising and setting and its\n"
    "void-of-course periods for your place, a month calendar and a search for days.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Shows this help and exits.\n"
    "  --version      Shows the version and exits.\n"
    "  --verbose      Writes the program's log lines to stderr.\n"
    "\n"
    "Qt's own options (-platform, -display, -reverse, ...) are passed on to Qt.\n"
    "Only one window runs at a time: a second start ends at once.\n"
    "See quillaret(1); the same computations without the window: quillaret-cli(1).\n";

enum class Early { Run, Help, Version };

// Answered before anything that needs a display, so they work in any terminal.
Early earlyOption(int argc, char* argv[], bool& verbose)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            return Early::Help;
        }
        if (std::strcmp(a, "--version") == 0) {
            return Early::Version;
        }
        if (std::strcmp(a, "--verbose") == 0) {
            verbose = true;
        }
    }
    return Early::Run;
}

} // namespace

int main(int argc, char* argv[])
{
    // An update interrupted in its last steps is completed before anything else runs.
    global::platform::finishInterruptedUpdate(argv);
    bool verbose = false;
    switch (earlyOption(argc, argv, verbose)) {
    case Early::Help:
        std::fputs(Usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Early::Version:
        std::printf("quillaret %s\n", QUILLARET_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Early::Run: break;
    }
    // Debug lines only on request (--verbose or QT_LOGGING_RULES, which wins over this);
    // warnings always.
    if (!verbose) {
        QLoggingCategory::setFilterRules(QStringLiteral("quillaret.*.debug=false"));
    }

    auto guard = std::make_unique<global::RunGuard>(QStringLiteral("Tamvir_Quillaret"));
    if (!guard->tryToRun()) {
        return 0;
    }

    // The interface scales itself; Qt must neither scale it nor use the screen's font dpi.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);

    auto app = std::make_unique<QApplication>(argc, argv);
    // Desktops match the window to its desktop entry by this name (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLARET_APP_ID));
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    QGuiApplication::setWindowIcon(icon);
    qCDebug(lcGlobal).noquote()
        << QStringLiteral("app path is '%1'").arg(QCoreApplication::applicationDirPath());

    global::quitOnTerminateSignals();

    // Queued work nobody will see must not keep the process (and its lock) alive.
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit,
                     [] { QThreadPool::globalInstance()->clear(); });

    app::registerModules();
    app::startTestProbe(UI::instance());

    UI::instance()->init();
    app::startAfterFirstFrame(UI::instance());
    const int result = app->exec();

    // The window and its QML engine cannot outlive the application object.
    delete UI::instance();
    app.reset();
    guard.reset();
    return result;
}
