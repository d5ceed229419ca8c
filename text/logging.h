// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The log of the text subsystem ("quillaret.text"): failures as warnings, the rest as debug lines.
Q_DECLARE_LOGGING_CATEGORY(lcText)
