// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/HostWindowControlling.h"
#include "Tarnwick/ui/TrayAvailability.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>

#include <functional>
#include <memory>

namespace tarnwick {

class MacHost;
class PreferenceStore;
class WindowActivation;

// The one host window of the run: made on first use, hidden (never destroyed) when closed, with
// a one-time explanation at the first close that Tarnwick goes on running.
class HostWindowController : public QObject, public HostWindowControlling {
    Q_OBJECT
    Q_PROPERTY(tarnwick::TrayAvailability *tray READ tray CONSTANT)

public:
    // Builds the window at once. Every reference outlives the controller; `quitApplication` ends
    // the run once sharing has stopped.
    HostWindowController(MacHost &host, PreferenceStore &preferences, TrayAvailability &tray,
                         WindowActivation &activation, std::function<void()> quitApplication);
    ~HostWindowController() override;

    void bringToFront() override;
    [[nodiscard]] bool isWindowVisible() const override;

    [[nodiscard]] QQuickWindow *window() const { return m_window.get(); }
    [[nodiscard]] TrayAvailability *tray() const { return &m_tray; }

    // The explanation's "Keep running": it is never shown again, and the window closes.
    Q_INVOKABLE void keepRunningInBackground();
    // "Quit Tarnwick" where there is no tray to choose it from.
    Q_INVOKABLE void quit();

Q_SIGNALS:
    // A close was asked for before the person saw why Tarnwick keeps running; the window stays.
    void closeNeedsExplanation();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MacHost &m_host;
    PreferenceStore &m_preferences;
    TrayAvailability &m_tray;
    WindowActivation &m_activation;
    std::function<void()> m_quitApplication;
    QQmlEngine m_engine;
    // Made by the engine, and gone before it.
    std::unique_ptr<QQuickWindow> m_window;
    bool m_shownBefore = false;
};

} // namespace tarnwick
