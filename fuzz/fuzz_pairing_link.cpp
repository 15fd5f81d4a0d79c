// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A scanned QR code is outside input: decoding it must never crash, and a link that decodes
// must come back unchanged when built again.

#include "Tarnwick/pairing/PairingQR.h"

#include <cstdio>
#include <cstdlib>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const Result<PairingQR, PairingLinkFailure> decoded = decodePairingLink(text);
    if (!decoded)
        return 0;
    const std::optional<QString> link = pairingLink(decoded.value());
    const bool same = link && decodePairingLink(*link).ok() && decodePairingLink(*link).value() == decoded.value();
    if (!same) {
        std::fprintf(stderr, "a decoded pairing link did not survive being built again\n");
        std::abort();
    }
    return 0;
}
