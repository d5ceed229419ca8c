// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/modules.h"

#include "app/astro.h"
#include "astro/calculation.h"
#include "astro/calendarmodel.h"
#include "astro/panelcontroller.h"
#include "astro/primitives.h"
#include "astro/searchmodel.h"
#include "astro/session.h"
#include "geo/locationstore.h"
#include "geo/object.h"
#include "global/object.h"
#include "global/updater.h"
#include "text/loader.h"
#include "ui/testprobe.h"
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
QPointer<astro::Session> session;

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
    UI::registerTypes();
    text::Loader::registerTypes();
    if (locationStore == nullptr) {
        locationStore = new geo::LocationStore(Global()->settings(), QCoreApplication::instance());
        locations = new geo::Object(*locationStore, Global()->resourcePath() + QStringLiteral("geo/"),
                                    QCoreApplication::instance());
    }
    // The window's state, built once, computing for the stored place from the start and again
    // whenever the place changes; it goes with the application object, after the window.
    if (!session) {
        session = new astro::Session(locationStore->location().vector(),
                                     QCoreApplication::instance());
        astro::Calculation* calculation = session->calculation();
        QObject::connect(locationStore, &geo::LocationStore::locationChanged, calculation,
                         [calculation](const geo::Location& location) {
                             calculation->setObserverVector(location.vector());
                         });
    }
    // Every engine gets the same object (a singleton instance would serve only the first).
    qmlRegisterSingletonType<astro::Session>("Astro", 1, 0, "Session",
                                             [](QQmlEngine*, QJSEngine*) -> QObject* {
                                                 return session.data();
                                             });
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

void startTestProbe(QQuickWindow* window)
{
    auto* probe = ui::TestProbe::fromEnvironment(window);
    if (!probe) {
        return;
    }
    probe->registerObject(QStringLiteral("UI"), window);
    probe->registerObject(QStringLiteral("Global"), Global());
    probe->registerObject(QStringLiteral("Geo"), locations);
    probe->registerObject(QStringLiteral("locationStore"), locationStore);
    probe->registerSingleton(QStringLiteral("TextLoader"), QStringLiteral("Text"),
                             QStringLiteral("TextLoader"));
    if (session) {
        probe->registerObject(QStringLiteral("session"), session);
        probe->registerObject(QStringLiteral("panel"), session->panel());
        probe->registerObject(QStringLiteral("calculation"), session->calculation());
        probe->registerObject(QStringLiteral("calendarModel"), session->calendar());
        probe->registerObject(QStringLiteral("searchModel"), session->search());
    }
}

} // namespace app
