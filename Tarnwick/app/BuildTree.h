// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace tarnwick {

// Whether the program lies in the build tree it was built in, where a developer runs it: the
// autostart entry such a copy writes points into that tree, and an installed copy takes it over.
[[nodiscard]] bool isInBuildTree(const QString &program, const QString &buildTree);

// The terminal's one line about a program run from its build tree.
[[nodiscard]] QString buildTreeNotice(const QString &buildTree);

} // namespace tarnwick
