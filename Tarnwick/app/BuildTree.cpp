// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/app/BuildTree.h"

#include <QDir>
#include <QFileInfo>

namespace tarnwick {

using namespace Qt::StringLiterals;

bool isInBuildTree(const QString &program, const QString &buildTree)
{
    // Both resolved, so that a link to either still compares; a tree that is gone holds nothing.
    const QString tree = QFileInfo(buildTree).canonicalFilePath();
    const QString path = QFileInfo(program).canonicalFilePath();
    return !tree.isEmpty() && !path.isEmpty() && path.startsWith(tree + u'/');
}

QString buildTreeNotice(const QString &buildTree)
{
    return u"This Tarnwick runs from its build tree, %1: launch at login set up here starts it from "
           "there, until an installed Tarnwick takes the login item over."_s.arg(QDir::toNativeSeparators(buildTree));
}

} // namespace tarnwick
