// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/logging.h"

// Defines lcGlobal, named "quillaret.global", for this module's warnings.
Q_LOGGING_CATEGORY(lcGlobal, "quillaret.global")
