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

namespace app {

namespace {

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
    geo::Object::registerTypes();
    global::Object::registerTypes();
    registerUpdater();
}

} // namespace app
