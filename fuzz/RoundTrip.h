// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>

#include <cstdio>
#include <cstdlib>
#include <optional>

// Whatever a decoder accepts must encode, and decode again to the same value.
template <typename Message>
void checkRoundTrip(QByteArrayView payload)
{
    const std::optional<Message> decoded = Message::decode(payload);
    if (!decoded)
        return;
    const auto encoded = decoded->encode();
    if (!encoded) {
        std::fprintf(stderr, "a decoded message did not encode\n");
        std::abort();
    }
    if (Message::decode(encoded.value()) != decoded) {
        std::fprintf(stderr, "a message changed on its way through JSON: %s\n", encoded.value().constData());
        std::abort();
    }
}
