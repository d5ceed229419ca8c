// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/logging.h"

// Defines the category the header declares; logging rules match its name.
Q_LOGGING_CATEGORY(lcText, "quillaret.text")
