// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

class QQuickWindow;

namespace app {

// Sets up the ephemeris library and registers the program's QML modules (Astro, UI, Text,
// Geo, Global and its Updater) in the order the interface expects. Shared by the program and
// its QML tests, so the tests see exactly the modules the window sees.
void registerModules();

// Starts what may wait until the window shows its first frame (the location database).
void startAfterFirstFrame(QQuickWindow* window);

// With QUILLARET_TEST_PROBE set, opens the window's test probe and names the services a walk
// reads (UI, Global, Geo, the location store, TextLoader, the session and its panel,
// calculation, calendar and search models); otherwise does nothing.
void startTestProbe(QQuickWindow* window);

} // namespace app
