// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tarnwick {

// The QR code of the text's UTF-8 bytes at error correction level M, one pixel per module, dark
// on white, without a quiet zone of its own (the card around it gives the margin). Nothing when
// the text cannot be encoded.
[[nodiscard]] std::optional<QImage> makeQRImage(const QString &text);

} // namespace tarnwick
