// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/modules.h"

#include "app/astro.h"
#include "astro/primitives.h"
#include "geo/object.h"
#include "global/object.h"
#include "global/updater.h"
#include "text/loader.h"
#include "ui/ui.h"

namespace app {

namespace {

// The updater lives as long as the settings store it records its checks in.
void registerUpdater()
{
    global::Object* object = Global();
    auto* updater = new global::Updater(object->settings(), object->version(),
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
    geo::Object::registerTypes();
    global::Object::registerTypes();
    registerUpdater();
}

} // namespace app
