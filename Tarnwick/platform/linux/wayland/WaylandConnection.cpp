// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"

#include "Tarnwick/platform/linux/wayland/WaylandLog.h"

#include <wayland-client.h>
#include <wlr-output-management-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// wl_output 4 names its outputs; xdg-output 2 did before.
constexpr quint32 wlOutputVersion = 4;
constexpr quint32 xdgOutputManagerVersion = 3;
// Version 1 says whether each head is on, which is all that is needed.
constexpr quint32 outputManagerVersion = 1;

using Deadline = std::chrono::steady_clock::time_point;

// What is left of the wait, in poll()'s whole milliseconds.
int remainingMilliseconds(Deadline deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

QString describedError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Result<std::unique_ptr<WaylandConnection>, QString> WaylandConnection::open(const QByteArray &displayName)
{
    const QByteArray name = displayName.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : displayName;
    const QString shownName = name.isEmpty() ? u"wayland-0"_s : QString::fromLocal8Bit(name);
    wl_display *display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (display == nullptr) {
        return u"Can’t connect to the Wayland display “%1”."_s.arg(shownName);
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display, shownName));
    // The globals first; then the outputs, bound as they were announced, describe themselves.
    if (!connection->roundtrip()) {
        return u"The Wayland display “%1” didn’t answer."_s.arg(shownName);
    }
    connection->m_xdgOutputManager = static_cast<zxdg_output_manager_v1 *>(
        connection->bind(&zxdg_output_manager_v1_interface, xdgOutputManagerVersion));
    for (const std::unique_ptr<Output> &output : connection->m_outputs) {
        connection->describeOutput(*output);
    }
    connection->watchHeads();
    if (!connection->roundtrip()) {
        return u"The Wayland display “%1” didn’t answer."_s.arg(shownName);
    }
    qCDebug(lcWayland, "Connected to %s: %zu globals, %zu outputs", qUtf8Printable(shownName),
            connection->m_globals.size(), connection->m_outputs.size());
    return connection;
}

WaylandConnection::WaylandConnection(wl_display *display, QString displayName)
    : m_display(display), m_displayName(std::move(displayName))
{
    static const wl_registry_listener registryListener{.global = onGlobal, .global_remove = onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
}

WaylandConnection::~WaylandConnection()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    for (const std::unique_ptr<Output> &output : m_outputs) {
        if (output->xdgOutput != nullptr) {
            zxdg_output_v1_destroy(output->xdgOutput);
        }
        wl_output_destroy(output->output);
    }
    if (m_xdgOutputManager != nullptr) {
        zxdg_output_manager_v1_destroy(m_xdgOutputManager);
    }
    for (zwlr_output_mode_v1 *mode : m_modes) {
        zwlr_output_mode_v1_destroy(mode);
    }
    for (const std::unique_ptr<Head> &head : m_heads) {
        if (!head->finished) {
            zwlr_output_head_v1_destroy(head->head);
        }
    }
    if (m_outputManager != nullptr) {
        zwlr_output_manager_v1_stop(m_outputManager);
        zwlr_output_manager_v1_destroy(m_outputManager);
    }
    wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

bool WaylandConnection::hasFailed() const
{
    return m_failed || wl_display_get_error(m_display) != 0;
}

QString WaylandConnection::lostConnection() const
{
    return u"The connection to the Wayland display “%1” was lost."_s.arg(m_displayName);
}

std::optional<quint32> WaylandConnection::offeredVersion(const char *interfaceName) const
{
    const auto global = std::find_if(m_globals.begin(), m_globals.end(),
                                     [&](const Global &candidate) { return candidate.interface == interfaceName; });
    return global == m_globals.end() ? std::nullopt : std::optional(global->version);
}

void *WaylandConnection::bind(const wl_interface *interface, quint32 maxVersion)
{
    const auto global = std::find_if(m_globals.begin(), m_globals.end(),
                                     [&](const Global &candidate) { return candidate.interface == interface->name; });
    if (global == m_globals.end()) {
        return nullptr;
    }
    return wl_registry_bind(m_registry, global->name, interface, std::min(global->version, maxVersion));
}

QList<WaylandOutput> WaylandConnection::outputs() const
{
    QList<WaylandOutput> outputs;
    for (const std::unique_ptr<Output> &output : m_outputs) {
        QString name = !output->wlName.isEmpty() ? output->wlName : output->xdgName;
        if (name.isEmpty()) {
            name = u"wl_output-%1"_s.arg(output->globalName);
        }
        if (isSwitchedOff(name)) {
            continue;
        }
        outputs.append({.output = output->output, .name = std::move(name), .geometry = output->geometry});
    }
    return outputs;
}

std::optional<WaylandOutput> WaylandConnection::output(const QString &name) const
{
    const QList<WaylandOutput> all = outputs();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const WaylandOutput &output) { return output.name == name; });
    return found == all.end() ? std::nullopt : std::optional(*found);
}

bool WaylandConnection::roundtrip(std::chrono::milliseconds timeout)
{
    Q_ASSERT(!m_readNotifier);
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    bool answered = false;
    static const wl_callback_listener doneListener{.done = [](void *data, wl_callback *callback, quint32) {
        *static_cast<bool *>(data) = true;
        wl_callback_destroy(callback);
    }};
    wl_callback *callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &doneListener, &answered);
    while (!hasFailed()) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            break;
        }
        if (answered) {
            return true;
        }
        if (wl_display_prepare_read(m_display) != 0) {
            continue;
        }
        pollfd socket{.fd = wl_display_get_fd(m_display), .events = POLLIN};
        while (wl_display_flush(m_display) < 0 && errno == EAGAIN) {
            pollfd writable{.fd = socket.fd, .events = POLLOUT};
            if (::poll(&writable, 1, remainingMilliseconds(deadline)) <= 0) {
                break;
            }
        }
        const int ready = ::poll(&socket, 1, remainingMilliseconds(deadline));
        if (ready <= 0) {
            wl_display_cancel_read(m_display);
            if (ready == 0 || errno != EINTR) {
                break;
            }
            continue;
        }
        if (wl_display_read_events(m_display) < 0) {
            break;
        }
    }
    // An answer that comes later must not write into this frame.
    if (!answered) {
        wl_callback_destroy(callback);
    }
    return false;
}

void WaylandConnection::watch(std::function<void()> afterDispatch)
{
    m_afterDispatch = std::move(afterDispatch);
    const int fd = wl_display_get_fd(m_display);
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, [this] { flush(); });
    // What the set-up waits read already is not announced again.
    dispatched();
    flush();
}

void WaylandConnection::flush()
{
    if (hasFailed()) {
        return;
    }
    const bool full = wl_display_flush(m_display) < 0 && errno == EAGAIN;
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(full);
    }
}

void WaylandConnection::readEvents()
{
    // The socket is readable, so reading does not wait. Events queued already are dispatched
    // first; what they leave unread announces itself again.
    if (wl_display_prepare_read(m_display) == 0) {
        wl_display_read_events(m_display);
    }
    dispatched();
    flush();
}

void WaylandConnection::dispatched()
{
    if (wl_display_dispatch_pending(m_display) < 0 || hasFailed()) {
        if (!std::exchange(m_failed, true)) {
            const int error = wl_display_get_error(m_display);
            qCWarning(lcWayland, "The connection to %s ended: %s", qUtf8Printable(m_displayName),
                      qUtf8Printable(describedError(error)));
        }
        // Left disabled rather than deleted: this may run in the notifier's own signal.
        m_readNotifier->setEnabled(false);
        m_writeNotifier->setEnabled(false);
    }
    if (m_afterDispatch) {
        m_afterDispatch();
    }
}

void WaylandConnection::onGlobal(void *data, wl_registry *, quint32 name, const char *interface, quint32 version)
{
    auto *connection = static_cast<WaylandConnection *>(data);
    connection->m_globals.push_back({name, QByteArray(interface), version});
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        connection->addOutput(name, version);
    }
}

void WaylandConnection::onGlobalRemove(void *data, wl_registry *, quint32 name)
{
    auto *connection = static_cast<WaylandConnection *>(data);
    std::erase_if(connection->m_globals, [name](const Global &global) { return global.name == name; });
    std::erase_if(connection->m_outputs, [name](const std::unique_ptr<Output> &output) {
        if (output->globalName != name) {
            return false;
        }
        if (output->xdgOutput != nullptr) {
            zxdg_output_v1_destroy(output->xdgOutput);
        }
        wl_output_destroy(output->output);
        return true;
    });
}

void WaylandConnection::addOutput(quint32 globalName, quint32 version)
{
    static const wl_output_listener listener{
        .geometry =
            [](void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char *, const char *,
               int32_t transform) {
                auto *output = static_cast<Output *>(data);
                output->geometry.position = QPoint(x, y);
                output->geometry.transform = transform;
            },
        .mode =
            [](void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t) {
                if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
                    static_cast<Output *>(data)->geometry.modeSize = QSize(width, height);
                }
            },
        .done = [](void *, wl_output *) {},
        .scale = [](void *data, wl_output *, int32_t scale) { static_cast<Output *>(data)->geometry.scale = scale; },
        .name = [](void *data, wl_output *,
                   const char *name) { static_cast<Output *>(data)->wlName = QString::fromUtf8(name); },
        .description = [](void *, wl_output *, const char *) {},
    };
    auto *proxy = static_cast<wl_output *>(
        wl_registry_bind(m_registry, globalName, &wl_output_interface, std::min(version, wlOutputVersion)));
    m_outputs.push_back(std::make_unique<Output>(Output{.globalName = globalName, .output = proxy}));
    wl_output_add_listener(proxy, &listener, m_outputs.back().get());
    // Outputs announced later are described at once; the first ones once the manager is bound.
    if (m_xdgOutputManager != nullptr) {
        describeOutput(*m_outputs.back());
    }
}

void WaylandConnection::describeOutput(Output &output)
{
    if (m_xdgOutputManager == nullptr || output.xdgOutput != nullptr) {
        return;
    }
    static const zxdg_output_v1_listener listener{
        .logical_position = [](void *data, zxdg_output_v1 *, int32_t x,
                               int32_t y) { static_cast<Output *>(data)->geometry.logicalPosition = QPoint(x, y); },
        .logical_size =
            [](void *data, zxdg_output_v1 *, int32_t width, int32_t height) {
                static_cast<Output *>(data)->geometry.logicalSize = QSize(width, height);
            },
        .done = [](void *, zxdg_output_v1 *) {},
        .name = [](void *data, zxdg_output_v1 *,
                   const char *name) { static_cast<Output *>(data)->xdgName = QString::fromUtf8(name); },
        .description = [](void *, zxdg_output_v1 *, const char *) {},
    };
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &listener, &output);
}

void WaylandConnection::watchHeads()
{
    m_outputManager =
        static_cast<zwlr_output_manager_v1 *>(bind(&zwlr_output_manager_v1_interface, outputManagerVersion));
    if (m_outputManager == nullptr) {
        return;
    }
    static const zwlr_output_manager_v1_listener listener{
        .head = [](void *data, zwlr_output_manager_v1 *,
                   zwlr_output_head_v1 *head) { static_cast<WaylandConnection *>(data)->addHead(head); },
        .done =
            [](void *data, zwlr_output_manager_v1 *, uint32_t) {
                for (const std::unique_ptr<Head> &head : static_cast<WaylandConnection *>(data)->m_heads) {
                    if (head->enabled != head->pendingEnabled) {
                        qCDebug(lcWayland, "%s is switched %s", qUtf8Printable(head->name),
                                head->pendingEnabled ? "on" : "off");
                    }
                    head->enabled = head->pendingEnabled;
                    head->wasOn = head->wasOn || head->enabled;
                }
            },
        .finished =
            [](void *data, zwlr_output_manager_v1 *manager) {
                // The compositor stopped describing its heads: the outputs are what wl_output says.
                auto *connection = static_cast<WaylandConnection *>(data);
                zwlr_output_manager_v1_destroy(manager);
                connection->m_outputManager = nullptr;
                for (const std::unique_ptr<Head> &head : connection->m_heads) {
                    if (!head->finished) {
                        zwlr_output_head_v1_destroy(head->head);
                    }
                }
                connection->m_heads.clear();
            },
    };
    zwlr_output_manager_v1_add_listener(m_outputManager, &listener, this);
}

void WaylandConnection::addHead(zwlr_output_head_v1 *proxy)
{
    static const zwlr_output_mode_v1_listener modeListener{
        .size = [](void *, zwlr_output_mode_v1 *, int32_t, int32_t) {},
        .refresh = [](void *, zwlr_output_mode_v1 *, int32_t) {},
        .preferred = [](void *, zwlr_output_mode_v1 *) {},
        .finished =
            [](void *data, zwlr_output_mode_v1 *mode) {
                std::erase(static_cast<WaylandConnection *>(data)->m_modes, mode);
                zwlr_output_mode_v1_destroy(mode);
            },
    };
    static const zwlr_output_head_v1_listener listener{
        .name =
            [](void *data, zwlr_output_head_v1 *proxy, const char *name) {
                auto *connection = static_cast<WaylandConnection *>(data);
                const QString outputName = QString::fromUtf8(name);
                // An output plugged in again: the head it had before says nothing any more.
                std::erase_if(connection->m_heads, [&](const std::unique_ptr<Head> &head) {
                    return head->finished && head->name == outputName;
                });
                for (const std::unique_ptr<Head> &head : connection->m_heads) {
                    if (head->head == proxy) {
                        head->name = outputName;
                    }
                }
            },
        .description = [](void *, zwlr_output_head_v1 *, const char *) {},
        .physical_size = [](void *, zwlr_output_head_v1 *, int32_t, int32_t) {},
        .mode =
            [](void *data, zwlr_output_head_v1 *, zwlr_output_mode_v1 *mode) {
                static_cast<WaylandConnection *>(data)->m_modes.push_back(mode);
                zwlr_output_mode_v1_add_listener(mode, &modeListener, data);
            },
        .enabled =
            [](void *data, zwlr_output_head_v1 *proxy, int32_t enabled) {
                for (const std::unique_ptr<Head> &head : static_cast<WaylandConnection *>(data)->m_heads) {
                    if (head->head == proxy) {
                        head->pendingEnabled = enabled != 0;
                    }
                }
            },
        .current_mode = [](void *, zwlr_output_head_v1 *, zwlr_output_mode_v1 *) {},
        .position = [](void *, zwlr_output_head_v1 *, int32_t, int32_t) {},
        .transform = [](void *, zwlr_output_head_v1 *, int32_t) {},
        .scale = [](void *, zwlr_output_head_v1 *, wl_fixed_t) {},
        .finished =
            [](void *data, zwlr_output_head_v1 *proxy) {
                for (const std::unique_ptr<Head> &head : static_cast<WaylandConnection *>(data)->m_heads) {
                    if (head->head == proxy && !head->finished) {
                        qCDebug(lcWayland, "%s is gone", qUtf8Printable(head->name));
                        head->finished = true;
                        zwlr_output_head_v1_destroy(proxy);
                    }
                }
            },
        .make = [](void *, zwlr_output_head_v1 *, const char *) {},
        .model = [](void *, zwlr_output_head_v1 *, const char *) {},
        .serial_number = [](void *, zwlr_output_head_v1 *, const char *) {},
    };
    m_heads.push_back(std::make_unique<Head>(Head{.head = proxy}));
    zwlr_output_head_v1_add_listener(proxy, &listener, this);
}

// The last head of that name decides; an output no head describes is taken as on.
bool WaylandConnection::isSwitchedOff(const QString &outputName) const
{
    const auto head = std::find_if(m_heads.rbegin(), m_heads.rend(), [&](const std::unique_ptr<Head> &candidate) {
        return candidate->name == outputName;
    });
    return head != m_heads.rend() && ((*head)->finished || ((*head)->wasOn && !(*head)->enabled));
}

} // namespace tarnwick
