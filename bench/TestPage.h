// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QSize>

namespace tarnwick::bench {

// A page that shows what a shrinking filter gets wrong, drawn in memory at a screen's size: lines
// of text from 11 to 16 px, dark and blue on white; fields of black and white lines one pixel
// wide, upright and across; and a smooth photo-like field of colour. Needs a QGuiApplication for
// the fonts.
[[nodiscard]] QImage drawTestPage(QSize size);

} // namespace tarnwick::bench
