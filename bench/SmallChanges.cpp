// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/SmallChanges.h"

namespace tarnwick::bench {

const char *describe(SmallChange scene)
{
    return scene == SmallChange::block ? "small-change: the 320×200 block drawn somewhere new 60 times a second"
                                       : "one-character: a glyph-sized cursor blinking once a second";
}

} // namespace tarnwick::bench
