#include "Tarnwick/host/PermissionMonitor.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

PermissionMonitor::PermissionMonitor(EventServices &events, QObject *parent)
    : QObject(parent), m_events(events), m_screenPermission(events.preflightScreenCaptureAccess()),
      m_inputPermission(events.preflightPostEventAccess())
{
    m_timer.setObjectName(u"permissionTimer"_s);
    m_timer.setParent(this);
    m_timer.setInterval(checkInterval);
    connect(&m_timer, &QTimer::timeout, this, &PermissionMonitor::refresh);
    m_timer.start();
}

void PermissionMonitor::refresh()
{
    m_screenPermission = m_events.preflightScreenCaptureAccess();
    Q_EMIT screenPermissionChanged();
    const bool hadInputPermission = m_inputPermission;
    m_inputPermission = m_events.preflightPostEventAccess();
    Q_EMIT inputPermissionChanged();
    Q_EMIT refreshed(m_inputPermission != hadInputPermission);
}

void PermissionMonitor::stop()
{
    m_timer.stop();
}

} // namespace tarnwick
