// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/logging.h"

// Log calls that pass lcAstro can be switched on or off under this category name.
Q_LOGGING_CATEGORY(lcAstro, "quillaret.astro")
