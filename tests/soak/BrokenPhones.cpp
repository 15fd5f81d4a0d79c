// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/BrokenPhones.h"

#include "client/ClientTLS.h"

#include "Tarnwick/protocol/Messages.h"
#include "Tarnwick/protocol/Packet.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick::soak {

namespace {

// Long enough for the host to fill every buffer between it and the phone with frames and then
// notice that nothing moves; its other limits are 8 and 12 seconds.
constexpr std::chrono::milliseconds droppedWithin{15'000};
// Faster than the host's 15 frames a second: there is always an acknowledgement on its way.
constexpr std::chrono::milliseconds acknowledgementInterval{33};
constexpr std::chrono::milliseconds watchInterval{200};
// Once the handshake is over, this is all of the host's bytes the socket takes in: the rest waits in
// the kernel, and then in the host.
constexpr qint64 readBufferBytes = 4'096;

QByteArray helloPacket()
{
    const DesktopHello hello{.version = protocolVersion, .name = u"soak phone"_s, .width = 0, .height = 0};
    const EncodedMessage payload = hello.encode();
    return payload ? encodePacket(PacketKind::hello, payload.value()) : QByteArray();
}

// The header of an input packet one byte longer than any payload may be.
QByteArray oversizeHeader()
{
    const quint32 length = quint32(maximumPayloadLength) + 1;
    QByteArray header;
    for (const int shift : {24, 16, 8, 0})
        header.append(char((length >> shift) & 0xff));
    header.append(char(PacketKind::input));
    return header;
}

} // namespace

OversizeHeader::OversizeHeader(const HostUnderTest &host) : Visit(host), m_socket(new QSslSocket(this))
{
    client::configureClientTLS(*m_socket, host.pairingCode());
    makeLimit(m_limit);
    connect(m_socket, &QSslSocket::connected, this, [this] { m_localPort = m_socket->localPort(); });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        m_socket->write(helloPacket() + oversizeHeader());
        m_sentFor.start();
        m_limit.start(letGoWithin);
    });
    connect(m_socket, &QSslSocket::readyRead, this, [this] { m_socket->readAll(); });
    const auto closed = [this] {
        if (!m_sentFor.isValid()) {
            finishOnceLetGo(m_localPort, {.expected = false,
                                          .detail = u"turned away before it was in: "_s + m_socket->errorString()});
            return;
        }
        const double seconds = secondsOf(m_sentFor);
        finishOnceLetGo(m_localPort, {.expected = true,
                                      .detail = u"closed by the host after %1 s"_s.arg(seconds, 0, 'f', 2),
                                      .figure = seconds});
    };
    // The host may end it with a reset, which is an error here rather than a plain disconnection.
    connect(m_socket, &QSslSocket::errorOccurred, this, closed);
    connect(m_socket, &QSslSocket::disconnected, this, closed);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_socket->disconnect(this);
        m_socket->abort();
        finishOnceLetGo(
            m_localPort,
            {.expected = false, .detail = u"still open %1 s after the oversize header"_s.arg(secondsOf(letGoWithin))});
    });
}

void OversizeHeader::start()
{
    m_socket->connectToHostEncrypted(u"127.0.0.1"_s, host().port());
}

NeverReadingPhone::NeverReadingPhone(const HostUnderTest &host) : Visit(host), m_socket(new QSslSocket(this))
{
    client::configureClientTLS(*m_socket, host.pairingCode());
    m_acknowledgements.setInterval(acknowledgementInterval);
    m_watch.setInterval(watchInterval);
    connect(m_socket, &QSslSocket::connected, this, [this] { m_localPort = m_socket->localPort(); });
    connect(m_socket, &QSslSocket::encrypted, this, &NeverReadingPhone::handleEncrypted);
    // Once in, it hears nothing: whether the host let go of it is read from the kernel.
    connect(m_socket, &QSslSocket::errorOccurred, this, [this] {
        if (m_connectedFor.isValid())
            return;
        finishOnceLetGo(m_localPort,
                        {.expected = false, .detail = u"turned away before it was in: "_s + m_socket->errorString()});
    });
    connect(&m_acknowledgements, &QTimer::timeout, this,
            [this] { m_socket->write(encodePacket(PacketKind::frameAcknowledgement, {})); });
    connect(&m_watch, &QTimer::timeout, this, &NeverReadingPhone::lookAtHost);
}

void NeverReadingPhone::start()
{
    m_socket->connectToHostEncrypted(u"127.0.0.1"_s, host().port());
}

void NeverReadingPhone::handleEncrypted()
{
    m_connectedFor.start();
    m_memoryAtStart = bench::residentMemory(host().pid()).value_or(bench::ResidentMemory{});
    m_highestMegabytes = m_memoryAtStart.megabytes;
    m_socket->setReadBufferSize(readBufferBytes);
    m_socket->write(helloPacket());
    m_acknowledgements.start();
    m_watch.start();
}

void NeverReadingPhone::lookAtHost()
{
    if (const std::optional<bench::ResidentMemory> memory = bench::residentMemory(host().pid()))
        m_highestMegabytes = std::max(m_highestMegabytes, memory->megabytes);
    const double growth = m_highestMegabytes - m_memoryAtStart.megabytes;
    if (!host().holdsConnectionFrom(m_localPort).value_or(false)) {
        m_acknowledgements.stop();
        m_watch.stop();
        m_socket->disconnect(this);
        m_socket->abort();
        finish({.expected = true,
                .detail = u"dropped after %1 s; %2"_s.arg(secondsOf(m_connectedFor), 0, 'f', 1).arg(memoryDetail()),
                .figure = growth});
        return;
    }
    if (!hasLasted(m_connectedFor, droppedWithin))
        return;
    m_acknowledgements.stop();
    m_watch.stop();
    m_socket->disconnect(this);
    m_socket->abort();
    finishOnceLetGo(m_localPort,
                    {.expected = false,
                     .detail = u"not dropped within %1 s; %2"_s.arg(secondsOf(droppedWithin)).arg(memoryDetail()),
                     .figure = growth});
}

QString NeverReadingPhone::memoryDetail() const
{
    return u"the host's resident memory went from %1 to as much as %2 MB while it held the phone"_s
        .arg(m_memoryAtStart.megabytes, 0, 'f', 0)
        .arg(m_highestMegabytes, 0, 'f', 0);
}

} // namespace tarnwick::soak
