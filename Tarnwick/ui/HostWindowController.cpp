// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/HostWindowController.h"

#include "Tarnwick/host/MacHost.h"
#include "Tarnwick/startup/PreferenceStore.h"
#include "Tarnwick/ui/TrayAvailability.h"
#include "Tarnwick/ui/UiLog.h"
#include "Tarnwick/ui/WindowActivation.h"
#include "Tarnwick/ui/WindowGeometry.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QScreen>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

const QString hasExplainedBackgroundHostKey = u"Brisquill.hasExplainedBackgroundHost"_s;

std::optional<QRect> primaryScreenArea()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

} // namespace

HostWindowController::HostWindowController(MacHost &host, PreferenceStore &preferences, TrayAvailability &tray,
                                           WindowActivation &activation, std::function<void()> quitApplication)
    : m_host(host), m_preferences(preferences), m_tray(tray), m_activation(activation),
      m_quitApplication(std::move(quitApplication))
{
    m_engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&m_engine, QUrl(u"qrc:/qt/qml/Tarnwick/Ui/HostWindow.qml"_s));
    // The views are built in: one that does not load is a fault of this build, not of the desktop.
    if (component.isError())
        qFatal("The host window couldn't be made: %s", qUtf8Printable(component.errorString()));
    const int height = hostWindowHeight(primaryScreenArea());
    m_window.reset(qobject_cast<QQuickWindow *>(
        component.createWithInitialProperties({{u"host"_s, QVariant::fromValue(&m_host)},
                                               {u"controller"_s, QVariant::fromValue(this)},
                                               {u"height"_s, height}})));
    if (!m_window)
        qFatal("The host window couldn't be made: %s", qUtf8Printable(component.errorString()));
    m_window->setMinimumSize(hostWindowMinimumSize);
    m_window->setMaximumSize(hostWindowMaximumSize);
    m_window->installEventFilter(this);
    qCDebug(lcUi, "The window is made, %d pixels high", height);
}

HostWindowController::~HostWindowController() = default;

void HostWindowController::bringToFront()
{
    // A macOS host turns into a regular application with a Dock icon here, and back when the
    // window closes; Linux desktops have no such activation policy, so the window is all there is.
    if (m_window->windowStates().testFlag(Qt::WindowMinimized))
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    qCDebug(lcUi, "The window comes to the front%s", m_shownBefore ? "" : " for the first time, centred");
    if (!m_shownBefore) {
        m_shownBefore = true;
        if (const std::optional<QRect> area = primaryScreenArea())
            m_window->setPosition(area->center() - QPoint(m_window->width(), m_window->height()) / 2);
    }
    m_window->show();
    m_window->raise();
    m_activation.activate(*m_window);
}

bool HostWindowController::isWindowVisible() const
{
    return m_window->isVisible();
}

void HostWindowController::keepRunningInBackground()
{
    qCDebug(lcUi, "Keep running chosen: the window closes");
    // Unkept, the explanation only comes again in a later run: not worth a sentence.
    if (const std::optional<PreferenceWriteError> failure = m_preferences.setBool(hasExplainedBackgroundHostKey, true))
        qCDebug(lcUi, "The explanation is not remembered: %s", qUtf8Printable(failure->description));
    m_window->hide();
}

void HostWindowController::quit()
{
    qCDebug(lcUi, "Quit chosen in the window");
    m_host.stopSharing();
    m_quitApplication();
}

bool HostWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window.get() || event->type() != QEvent::Close)
        return false;
    // Every close only hides: the same window, with what it showed, comes back at the next open.
    event->ignore();
    if (m_preferences.boolValue(hasExplainedBackgroundHostKey)) {
        qCDebug(lcUi, "The window closes; Tarnwick keeps running");
        m_window->hide();
    } else {
        qCDebug(lcUi, "The first close: the window explains why Tarnwick keeps running");
        Q_EMIT closeNeedsExplanation();
    }
    return true;
}

} // namespace tarnwick
