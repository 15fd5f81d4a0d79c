// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/protocol/Messages.h"
#include "Tarnwick/ui/HostWindowController.h"
#include "Tarnwick/ui/TrayAvailability.h"
#include "Tarnwick/ui/WindowActivation.h"
#include "tests/host/HostRig.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

namespace tarnwick::testing {

// Records the tokens the window was activated with.
class RecordingActivation final : public WindowActivation {
public:
    QList<QByteArray> tokens;

protected:
    void applyToken(QWindow &, const QByteArray &token) override { tokens.append(token); }
};

// What a person and assistive technology meet: one accessible node that is on screen.
struct SeenNode {
    QAccessible::Role role;
    QString name;
    QAccessibleInterface *node;
};

// The host window on a host of fakes, shown. The host's state is scripted through the rig.
struct WindowRig {
    Rig rig;
    TrayAvailability tray;
    RecordingActivation activation;
    int quits = 0;
    std::unique_ptr<HostWindowController> controller;

    // `prepare` runs before the window is made, for what the host must already know then.
    explicit WindowRig(const std::function<void(Rig &)> &prepare = {})
    {
        if (prepare)
            prepare(rig);
        controller =
            std::make_unique<HostWindowController>(*rig.host, rig.preferences, tray, activation, [this] { ++quits; });
        controller->bringToFront();
        settle();
    }

    [[nodiscard]] QQuickWindow &window() const { return *controller->window(); }

    [[nodiscard]] QQuickItem *item(const char *objectName) const
    {
        return window().findChild<QQuickItem *>(QLatin1StringView(objectName));
    }

    // Every node of the accessibility tree that is not invisible, in reading order.
    [[nodiscard]] QList<SeenNode> seen() const
    {
        QList<SeenNode> nodes;
        collect(QAccessible::queryAccessibleInterface(&window()), nodes);
        return nodes;
    }

    // The names of the texts and controls on screen.
    [[nodiscard]] QStringList seenNames() const
    {
        QStringList names;
        for (const SeenNode &node : seen()) {
            if (!node.name.isEmpty())
                names.append(node.name);
        }
        return names;
    }

    [[nodiscard]] QAccessibleInterface *find(QAccessible::Role role, const QString &name) const
    {
        for (const SeenNode &node : seen()) {
            if (node.role == role && node.name == name)
                return node.node;
        }
        return nullptr;
    }

    // Presses the button or switch as assistive technology does; false when there is none to press.
    [[nodiscard]] bool press(const QString &name) const
    {
        for (const SeenNode &node : seen()) {
            QAccessibleActionInterface *actions = node.node->actionInterface();
            if (node.name != name || !actions ||
                !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
                continue;
            actions->doAction(QAccessibleActionInterface::pressAction());
            settle();
            return true;
        }
        return false;
    }

    // Sharing with a phone connected that said its name.
    std::shared_ptr<FakeConnectionProbe> connect(const QString &phoneName)
    {
        rig.advertise();
        auto phone = rig.connectAndStream();
        const DesktopHello hello{.version = protocolVersion, .name = phoneName, .width = 390, .height = 844};
        Rig::receive(*phone, PacketKind::hello, hello.encode().value());
        settle();
        return phone;
    }

private:
    static void collect(QAccessibleInterface *node, QList<SeenNode> &nodes)
    {
        if (!node || node->state().invisible)
            return;
        nodes.append({node->role(), node->text(QAccessible::Name), node});
        for (int index = 0; index < node->childCount(); ++index)
            collect(node->child(index), nodes);
    }
};

} // namespace tarnwick::testing
