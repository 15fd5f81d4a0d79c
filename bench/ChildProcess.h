// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcess>

#include <chrono>

namespace tarnwick::bench {

// Ends a program the bench started, by its PID: TERM, a grace period for a clean exit, then KILL.
// Nothing to do when it has ended already.
void stopChild(QProcess &process, std::chrono::milliseconds grace = std::chrono::seconds(5));

} // namespace tarnwick::bench
