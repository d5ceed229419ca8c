// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

namespace astro {

// Registers the value types under their short and qualified names, so queued signals that
// carry them are delivered (the program, the command line tool and the tests all need it).
void registerMetaTypes();

} // namespace astro
