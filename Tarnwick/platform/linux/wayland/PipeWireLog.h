// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// PipeWire video streams as Wayland capture reads them: connections, formats, buffers, ends.
// Warnings only, unless QT_LOGGING_RULES="tarnwick.platform.pipewire=true".
Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

} // namespace tarnwick
