// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/modules.h"

#include "app/astro.h"
#include "astro/primitives.h"
#include "geo/object.h"
#include "global/object.h"
#include "text/loader.h"
#include "ui/ui.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>

#include <memory>

namespace app {

namespace {

// Built once; they go with the application object, after the window.
QPointer<geo::LocationStore> locationStore;
QPointer<geo::Object> locations;

} // namespace

void registerModules()
{
    astro::init();
    Astro::registerTypes();
    UI::registerTypes();
    text::Loader::registerTypes();
    if (locationStore == nullptr) {
        locationStore = new geo::LocationStore(Global()->settings(), QCoreApplication::instance());
        locations = new geo::Object(*locationStore, Global()->resourcePath() + QStringLiteral("geo/"),
                                    QCoreApplication::instance());
    }
    geo::Object::registerTypes(locations, locationStore);
    global::Object::registerTypes();
}

void startAfterFirstFrame(QQuickWindow* window)
{
    // The panel needs only the stored place; the database for the city search and the map
    // is read on the pool once the window shows, so the start does not wait for it.
    // The frame is swapped on the render thread; the load is asked on this one, once (more
    // frames may be queued before the first call disconnects, and load() starts only once).
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
        QObject::disconnect(*connection);
        if (locations != nullptr) {
            locations->load();
        }
    }, Qt::QueuedConnection);
}

} // namespace app
