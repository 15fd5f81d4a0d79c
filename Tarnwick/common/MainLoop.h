// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace tarnwick {

// Runs `task` on the main thread once the current handler has returned. The application object is
// the context, so the task may destroy the very object that posted it.
template <typename Task>
void postToMainLoop(Task task)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

} // namespace tarnwick
