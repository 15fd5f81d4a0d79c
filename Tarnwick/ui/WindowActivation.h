// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QWindow>

#include <utility>

namespace tarnwick {

// How the desktop learns that the person asked for the window, so that it lets the window take
// focus: a later launch hands its activation token over, and the next activation carries it.
// Launches that come together all have their tokens carried, so each launcher learns that its
// launch is done. Main thread only.
class WindowActivation {
public:
    WindowActivation() = default;
    WindowActivation(const WindowActivation &) = delete;
    WindowActivation &operator=(const WindowActivation &) = delete;
    virtual ~WindowActivation() = default;

    // The token of a launch that asked for the window; the next activate() uses it up, with those
    // of the launches before it.
    void addPendingToken(QByteArray token)
    {
        if (!token.isEmpty())
            m_pendingTokens.append(std::move(token));
    }

    // Asks the desktop to give the window the focus; the newest token is applied last.
    void activate(QWindow &window)
    {
        for (const QByteArray &token : std::exchange(m_pendingTokens, {}))
            applyToken(window, token);
        window.requestActivate();
    }

protected:
    // Hands the token to the windowing system for this window.
    virtual void applyToken(QWindow &window, const QByteArray &token) = 0;

private:
    QList<QByteArray> m_pendingTokens;
};

} // namespace tarnwick
