// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"
#include "Tarnwick/platform/linux/wayland/OutputGeometry.h"

#include <QByteArray>
#include <QList>
#include <QSocketNotifier>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_output;
struct wl_registry;
struct zwlr_output_head_v1;
struct zwlr_output_manager_v1;
struct zwlr_output_mode_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace tarnwick {

// One output of the compositor, as last described.
struct WaylandOutput {
    wl_output *output = nullptr;
    QString name; // as the compositor names it ("HDMI-A-1"), from xdg-output or wl_output
    OutputGeometry geometry;
};

// One client connection to a Wayland compositor, with its registry's globals and its outputs
// kept current. A compositor may keep an output's wl_output when the output is switched off, so
// where it describes its outputs' heads (wlr-output-management), one that goes off or away is
// left out as if it were unplugged. Used from one thread only, the one that opened it: before its event loop runs,
// roundtrip() waits a bounded time for answers; once watch() is called, the compositor's events
// are read and dispatched from that thread's event loop as they arrive, and nothing waits.
class WaylandConnection {
public:
    // How long the compositor has to answer while the connection is set up.
    static constexpr std::chrono::milliseconds answerTimeout{5000};

    // displayName as in WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR, or a path); empty means this
    // session's. Returns once the globals and the outputs' descriptions are in.
    [[nodiscard]] static Result<std::unique_ptr<WaylandConnection>, QString> open(const QByteArray &displayName);

    ~WaylandConnection();
    WaylandConnection(const WaylandConnection &) = delete;
    WaylandConnection &operator=(const WaylandConnection &) = delete;

    [[nodiscard]] wl_display *display() const { return m_display; }
    [[nodiscard]] const QString &displayName() const { return m_displayName; }
    // The compositor went away or ended the connection for a protocol error; nothing works then.
    [[nodiscard]] bool hasFailed() const;
    // "The connection to the Wayland display “wayland-1” was lost."
    [[nodiscard]] QString lostConnection() const;

    // The version the compositor offers of a global interface; none when it offers none.
    [[nodiscard]] std::optional<quint32> offeredVersion(const char *interfaceName) const;
    // Binds the first global of the interface at the offered version, at most maxVersion; null
    // when the compositor offers none. The caller owns the proxy.
    [[nodiscard]] void *bind(const wl_interface *interface, quint32 maxVersion);

    // The outputs in the compositor's order, the first being the main one: Wayland has no primary.
    // Only those that are on.
    [[nodiscard]] QList<WaylandOutput> outputs() const;
    [[nodiscard]] std::optional<WaylandOutput> output(const QString &name) const;

    // Waits at most timeout for the compositor to have answered every request sent so far,
    // dispatching what arrives. False when it did not or the connection failed. Never while the
    // connection is watched.
    [[nodiscard]] bool roundtrip(std::chrono::milliseconds timeout = answerTimeout);

    // From now on the calling thread's event loop reads and dispatches the compositor's events;
    // afterDispatch runs after each batch (also the one that finds the connection failed), so the
    // owner can look at what changed.
    void watch(std::function<void()> afterDispatch);
    // Sends what was queued; what the socket cannot take now goes once it can.
    void flush();

private:
    struct Global {
        quint32 name;
        QByteArray interface;
        quint32 version;
    };
    struct Output {
        quint32 globalName;
        wl_output *output;
        zxdg_output_v1 *xdgOutput = nullptr;
        QString wlName;
        QString xdgName;
        OutputGeometry geometry;
    };

    // An output as wlr-output-management describes it, matched to a wl_output by its name.
    struct Head {
        zwlr_output_head_v1 *head;
        QString name;
        bool enabled = true;        // as of the manager's last done
        bool pendingEnabled = true; // until its done
        // Only a head that said it was on is believed when it says off: sway 1.7 says off of an
        // output on a custom mode, as every headless one is, while it shows it.
        bool wasOn = false;
        bool finished = false; // the output is gone; the head is inert
    };

    WaylandConnection(wl_display *display, QString displayName);

    void watchHeads();
    void addHead(zwlr_output_head_v1 *proxy);
    [[nodiscard]] bool isSwitchedOff(const QString &outputName) const;

    static void onGlobal(void *data, wl_registry *registry, quint32 name, const char *interface, quint32 version);
    static void onGlobalRemove(void *data, wl_registry *registry, quint32 name);
    void addOutput(quint32 globalName, quint32 version);
    void describeOutput(Output &output);
    void readEvents();
    void dispatched();

    wl_display *m_display;
    QString m_displayName;
    wl_registry *m_registry = nullptr;
    zxdg_output_manager_v1 *m_xdgOutputManager = nullptr;
    std::vector<Global> m_globals;
    std::vector<std::unique_ptr<Output>> m_outputs;
    zwlr_output_manager_v1 *m_outputManager = nullptr;
    std::vector<std::unique_ptr<Head>> m_heads; // in the order announced, a replugged output's last
    std::vector<zwlr_output_mode_v1 *> m_modes; // the heads' modes, which are only released here
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    std::function<void()> m_afterDispatch;
    bool m_failed = false;
};

} // namespace tarnwick
