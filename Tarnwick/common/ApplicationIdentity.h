// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLatin1StringView>

namespace tarnwick {

// Names the application in the keyring, the configuration folder and the autostart entry. Changing
// it orphans every saved pairing and preference, so it is fixed here once.
inline constexpr QLatin1StringView applicationIdentifier{"org.tarnwick.Tarnwick"};

} // namespace tarnwick
