// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/HostSentences.h"
#include "Tarnwick/host/MacHost.h"
#include "Tarnwick/pairing/PairingStore.h"
#include "tests/host/FakeEventServices.h"
#include "tests/host/FakeHostServices.h"
#include "tests/pairing/FakeSecureStore.h"
#include "tests/startup/FakeLoginItem.h"
#include "tests/startup/FakePreferenceStore.h"
#include "tests/support/ManualClock.h"
#include "tests/transport/FakeNetwork.h"

#include <QCoreApplication>

namespace tarnwick::testing {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const CaptureDisplay leftMonitor{u"LEFT"_s, QRect(0, 0, 1920, 1080)};
const CaptureDisplay rightMonitor{u"RIGHT"_s, QRect(1920, 0, 2560, 1440)};
const QString storedCode = u"ABCD-EFGH-JK23"_s;

const QString needsPermissions = hostStatus::needsPermissions;
const QString readySentence = hostStatus::ready;
const QString readyForAnother = hostStatus::readyForAnother;

// Runs what the host posted to the main loop, and what that posted in turn.
inline void settle()
{
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
}

// The packets a fake connection was asked to send, in order.
inline QList<Packet> sentPackets(const FakeConnectionProbe &probe)
{
    PacketBuffer buffer;
    QList<Packet> packets;
    for (const QString &call : probe.calls) {
        if (call.startsWith(u"send "_s))
            packets += buffer.append(QByteArray::fromHex(call.sliced(5).toLatin1())).value();
    }
    return packets;
}

inline QList<Packet> sentOfKind(const FakeConnectionProbe &probe, PacketKind kind)
{
    QList<Packet> packets;
    for (const Packet &packet : sentPackets(probe)) {
        if (packet.kind == kind)
            packets.append(packet);
    }
    return packets;
}

// One host on fakes: both permissions granted, two monitors with the right one main, a code
// already stored.
struct Rig {
    FakeEventServices events;
    FakeScreenCaptureService screen;
    FakeSecureStore store{PairingStore::baseQuery(PairingStore::hostCodeAccount)};
    FakePreferenceStore preferences;
    FakeLoginItem loginItem;
    FakeSystemInformation system;
    FakeWorkspace workspace;
    ManualScheduler scheduler;
    ManualClock clock;
    QList<std::shared_ptr<FakeListenerProbe>> listeners;
    QList<AdvertisedService> advertised;
    QList<QByteArray> preSharedKeys;
    int windowsMade = 0;
    int broughtToFront = 0;
    bool windowVisible = true;
    // When set, listeners are made with it instead of as fakes.
    ListenerFactory realListener;
    std::unique_ptr<MacHost> host;

    Rig()
    {
        events.screenCaptureAllowed = true;
        events.postEventAllowed = true;
        events.mainDisplay = rightMonitor.displayID;
        events.bounds.insert(leftMonitor.displayID, QRectF(leftMonitor.frame));
        events.bounds.insert(rightMonitor.displayID, QRectF(rightMonitor.frame));
        events.pointer = QPointF(2000, 100);
        events.doubleClick = 500ms;
        screen.displays = QList<CaptureDisplay>{leftMonitor, rightMonitor};
        store.putItem('"' + storedCode.toUtf8() + '"');
        preferences.values.insert(u"Pellomark.hostID"_s, u"0F6D4C2A-1B3E-4D5F-8A9B-0C1D2E3F4A5B"_s);
        system.name = u"Studio"_s;
        host = makeHost();
    }

    std::unique_ptr<MacHost> makeHost()
    {
        return std::make_unique<MacHost>(HostServices{
            .events = events,
            .screenCapture = screen,
            .secureStore = store,
            .preferences = preferences,
            .loginItem = loginItem,
            .system = system,
            .workspace = workspace,
            .scheduler = scheduler,
            .clock = clock,
            .makeListener =
                [this](const TLSParameters &parameters, const AdvertisedService &service) {
                    advertised.append(service);
                    preSharedKeys.append(parameters.preSharedKey);
                    if (realListener)
                        return realListener(parameters, service);
                    auto probe = std::make_shared<FakeListenerProbe>();
                    probe->port = 50123;
                    listeners.append(probe);
                    return std::unique_ptr<NetworkListener>(std::make_unique<FakeNetworkListener>(probe));
                },
            .makeWindowController =
                [this](MacHost &, PreferenceStore &) {
                    ++windowsMade;
                    return std::make_unique<FakeWindowController>(broughtToFront, windowVisible);
                },
        });
    }

    // Starts sharing and lets the display query come back.
    void start(bool requestPermissions = true) const
    {
        host->startSharing(requestPermissions);
        settle();
    }

    FakeListenerProbe &listener() { return *listeners.last(); }

    // Sharing on, the listener ready and registered.
    void advertise()
    {
        start();
        listener().deliverState(ListenerState::Kind::ready);
        listener().deliverServiceName(u"Studio (2)"_s);
    }

    std::shared_ptr<FakeConnectionProbe> connectPhone()
    {
        auto probe = std::make_shared<FakeConnectionProbe>();
        listener().deliverConnection(std::make_unique<FakeNetworkConnection>(probe));
        return probe;
    }

    // A phone through its handshake, with the capture started.
    std::shared_ptr<FakeConnectionProbe> connectAndStream()
    {
        auto phone = connectPhone();
        phone->deliverState(ConnectionState::Kind::ready);
        capture()->completeStart();
        return phone;
    }

    FakeScreenCapture *capture() { return screen.captures.isEmpty() ? nullptr : screen.captures.last().data(); }

    // Input is posted from the main loop, in turns: settled here, so that it has been acted on.
    static void receive(FakeConnectionProbe &phone, PacketKind kind, const QByteArray &payload)
    {
        phone.completeReceive({.content = encodePacket(kind, payload)});
        settle();
    }
};

} // namespace tarnwick::testing
