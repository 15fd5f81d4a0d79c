// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/protocol/Packet.h"

#include <QTest>

// Failure messages show a packet as its kind and its payload in hex.
QT_BEGIN_NAMESPACE
namespace QTest {
template <>
inline char *toString(const tarnwick::Packet &packet)
{
    return toString(QByteArray::number(int(packet.kind)) + ':' + packet.payload.toHex());
}
} // namespace QTest
QT_END_NAMESPACE
