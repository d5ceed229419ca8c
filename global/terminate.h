// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

namespace global {

// SIGTERM, SIGINT and SIGHUP end the event loop as a closed window would, so the settings
// are written and every worker stops before the process goes. Call once the application
// object exists.
void quitOnTerminateSignals();

} // namespace global
