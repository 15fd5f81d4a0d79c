#pragma once

#include <QByteArray>
#include <QWindow>

#include <utility>

namespace tarnwick {

// How the desktop learns that the person asked for the window, so that it lets the window take
// focus: a later launch hands its activation token over, and the next activation carries it.
// Main thread only.
class WindowActivation {
public:
    WindowActivation() = default;
    WindowActivation(const WindowActivation &) = delete;
    WindowActivation &operator=(const WindowActivation &) = delete;
    virtual ~WindowActivation() = default;

    // The token of the launch that asked for the window; the next activate() uses it up.
    void setPendingToken(QByteArray token) { m_pendingToken = std::move(token); }

    // Asks the desktop to give the window the focus.
    void activate(QWindow &window)
    {
        if (const QByteArray token = std::exchange(m_pendingToken, {}); !token.isEmpty())
            applyToken(window, token);
        window.requestActivate();
    }

protected:
    // Hands the token to the windowing system for this window.
    virtual void applyToken(QWindow &window, const QByteArray &token) = 0;

private:
    QByteArray m_pendingToken;
};

} // namespace tarnwick
