// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/PermissionMonitor.h"

#include "Tarnwick/host/HostLog.h"

#include <utility>

namespace tarnwick {

using namespace Qt::StringLiterals;

PermissionMonitor::PermissionMonitor(EventServices &events, QObject *parent)
    : QObject(parent), m_events(events), m_screenPermission(events.preflightScreenCaptureAccess()),
      m_inputPermission(events.preflightPostEventAccess())
{
    qCDebug(lcHost, "Screen access %s, input access %s", m_screenPermission ? "granted" : "missing",
            m_inputPermission ? "granted" : "missing");
    m_timer.setObjectName(u"permissionTimer"_s);
    m_timer.setParent(this);
    m_timer.setInterval(checkInterval);
    connect(&m_timer, &QTimer::timeout, this, &PermissionMonitor::refresh);
    m_timer.start();
}

void PermissionMonitor::refresh()
{
    const bool hadScreenPermission = std::exchange(m_screenPermission, m_events.preflightScreenCaptureAccess());
    if (m_screenPermission != hadScreenPermission)
        qCDebug(lcHost, "Screen access is %s now", m_screenPermission ? "granted" : "missing");
    Q_EMIT screenPermissionChanged();
    const bool hadInputPermission = m_inputPermission;
    m_inputPermission = m_events.preflightPostEventAccess();
    if (m_inputPermission != hadInputPermission)
        qCDebug(lcHost, "Input access is %s now", m_inputPermission ? "granted" : "missing");
    Q_EMIT inputPermissionChanged();
    Q_EMIT refreshed(m_inputPermission != hadInputPermission);
}

void PermissionMonitor::stop()
{
    m_timer.stop();
}

} // namespace tarnwick
