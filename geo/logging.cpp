// SPDX-License-Identifier: AGPL-3.0-or-later
#include "geo/logging.h"

// The category the geo code logs to, such as the database's read time.
Q_LOGGING_CATEGORY(lcGeo, "quillaret.geo")
