// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace tarnwick {

// Avahi's error number for the name of an error that its daemon, or the bus on its behalf,
// answers with: AVAHI_OK for the daemon's "Success", AVAHI_ERR_DBUS_ERROR for names it does not
// know.
[[nodiscard]] int avahiErrorNumber(const QString &errorName);

// Avahi's own description of an error number, such as "Daemon not running".
[[nodiscard]] QString avahiErrorDescription(int errorNumber);

} // namespace tarnwick
