// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the suites of MacHost on a real desktop backend share: the host with fakes for all but its
// screen and input, tarnwick-connect as a phone in a process of its own, and a phone in the test's
// hands.

#include "Tarnwick/host/MacHost.h"
#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/protocol/Messages.h"
#include "Tarnwick/protocol/Packet.h"
#include "Tarnwick/transport/QtNetworkListener.h"
#include "client/ClientTLS.h"
#include "client/InputArgument.h"
#include "tests/host/FakeHostServices.h"
#include "tests/pairing/FakeSecureStore.h"
#include "tests/startup/FakeLoginItem.h"
#include "tests/startup/FakePreferenceStore.h"
#include "tests/support/ManualClock.h"
#include "tests/transport/FakeNetwork.h"

#include <QImage>
#include <QProcess>
#include <QSslSocket>

#include <memory>
#include <optional>

namespace tarnwick::testing {

inline const QString sessionCode = QStringLiteral("ABCD-EFGH-JK23");

// A host on the backends given, sharing from the start with the pairing code above. Only the
// clock and the scheduler are the test's, so a stalled phone is dropped by moving them on.
class SessionHost {
public:
    SessionHost(EventServices &events, ScreenCaptureService &screen)
    {
        store.putItem('"' + sessionCode.toUtf8() + '"');
        system.name = QStringLiteral("Studio");
        host = std::make_unique<MacHost>(HostServices{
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
                [](const TLSParameters &parameters, const AdvertisedService &) {
                    return std::make_unique<QtNetworkListener>(parameters, QHostAddress::LocalHost);
                },
            .makeWindowController =
                [this](MacHost &, PreferenceStore &) {
                    return std::make_unique<FakeWindowController>(broughtToFront, false);
                },
        });
        host->startSharing(true);
    }

    FakeSecureStore store{PairingStore::baseQuery(PairingStore::hostCodeAccount)};
    FakePreferenceStore preferences;
    FakeLoginItem loginItem;
    FakeSystemInformation system;
    FakeWorkspace workspace;
    ManualScheduler scheduler;
    ManualClock clock;
    int broughtToFront = 0;
    std::unique_ptr<MacHost> host;
};

// tarnwick-connect, given the code on its standard input; stopped if the test leaves it running.
class Phone {
public:
    Phone(quint16 port, const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral(TARNWICK_CONNECT_PATH));
        m_process.setArguments(QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("--port"), QString::number(port), QStringLiteral("--code"),
                                           QStringLiteral("-")} +
                               arguments);
        m_process.start();
        m_process.write(sessionCode.toUtf8() + '\n');
        m_process.closeWriteChannel();
    }
    ~Phone()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }
    Phone(const Phone &) = delete;
    Phone &operator=(const Phone &) = delete;

    [[nodiscard]] bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    [[nodiscard]] bool endedWell() const
    {
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    [[nodiscard]] QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// A phone in the test's own hands: it says hello, keeps the host's hello and every frame, and
// acknowledges when told to, or each frame as it comes, so the test decides when the host may
// send again.
class ManualPhone {
public:
    enum class Acknowledging { whenTold, everyFrame };

    explicit ManualPhone(quint16 port, Acknowledging acknowledging = Acknowledging::whenTold)
    {
        client::configureClientTLS(m_socket, sessionCode);
        QObject::connect(&m_socket, &QSslSocket::encrypted, [this] {
            send(PacketKind::hello,
                 DesktopHello{.name = QStringLiteral("Test phone"), .width = 390, .height = 844}.encode().value());
        });
        QObject::connect(&m_socket, &QSslSocket::readyRead, [this, acknowledging] {
            const QList<Packet> packets = m_buffer.append(m_socket.readAll()).value();
            for (const Packet &packet : packets) {
                if (packet.kind == PacketKind::hello) {
                    hello = DesktopHello::decode(packet.payload);
                } else if (packet.kind == PacketKind::frame) {
                    frames.append(QImage::fromData(packet.payload, "JPEG"));
                    if (acknowledging == Acknowledging::everyFrame)
                        acknowledge();
                }
            }
        });
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    void acknowledge() { send(PacketKind::frameAcknowledgement, {}); }
    // As tarnwick-connect's --input takes it.
    void sendInput(const QString &input)
    {
        send(PacketKind::input, client::parseInputArgument(input).value().encode().value());
    }

    std::optional<DesktopHello> hello;
    QList<QImage> frames;

private:
    void send(PacketKind kind, const QByteArray &payload) { m_socket.write(encodePacket(kind, payload)); }

    QSslSocket m_socket;
    PacketBuffer m_buffer;
};

} // namespace tarnwick::testing
