// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/modules.h"

#include "app/astro.h"
#include "astro/primitives.h"
#include "astro/session.h"
#include "geo/object.h"
#include "global/object.h"
#include "global/updater.h"
#include "text/loader.h"
#include "ui/ui.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace app {

namespace {

// Built once; they go with the application object, after the window.
QPointer<geo::LocationStore> locationStore;
QPointer<geo::Object> locations;

// The updater lives as long as the settings store it records its checks in.
void registerUpdater()
{
    static QPointer<global::Updater> updater;
    if (updater) {
        global::Updater::registerInstance(updater);
        return;
    }
    global::Object* object = Global();
    updater = new global::Updater(object->settings(), object->version(),
                                  global::defaultEndpoints(), object);
    updater->setEnabled(object->updatesEnabled());
    QObject::connect(object, &global::Object::updatesEnabledChanged, updater,
                     &global::Updater::setEnabled);
    QObject::connect(object, &global::Object::updateCheckRequested, updater,
                     &global::Updater::checkForUpdates);
    global::Updater::registerInstance(updater);
}

} // namespace

void registerModules()
{
    astro::init();
    Astro::registerTypes();
    // The window's state, built once; it goes with the application object, after the window.
    static QPointer<astro::Session> session;
    if (!session) {
        session = new astro::Session(QCoreApplication::instance());
    }
    qmlRegisterSingletonInstance("Astro", 1, 0, "Session", session.data());
    UI::registerTypes();
    text::Loader::registerTypes();
    if (locationStore == nullptr) {
        locationStore = new geo::LocationStore(Global()->settings(), QCoreApplication::instance());
        locations = new geo::Object(*locationStore, Global()->resourcePath() + QStringLiteral("geo/"),
                                    QCoreApplication::instance());
    }
    geo::Object::registerTypes(locations, locationStore);
    global::Object::registerTypes();
    registerUpdater();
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
