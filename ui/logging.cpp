// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/logging.h"

Q_LOGGING_CATEGORY(lcUi, "quillaret.ui")
