// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameEncoder.h"
#include "Tarnwick/capture/FramePacer.h"
#include "Tarnwick/capture/ImageDamage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick {

// The newest changed screen image of a source that delivers at its own pace, kept until the
// pacer lets it be encoded. Images that come faster than fifteen a second replace each other, so
// the last change always reaches the phone, however short the stillness after it. The caller
// passes the time, so the rule is the same for a real clock and a test's. The damage handed out
// is what changed since the last image taken, the replaced ones' damage included.
class NewestFrame {
public:
    struct Frame {
        BgraImageView image;
        ImageDamage damage;
    };

    // Copies the image: the source wants its buffer back at once. The damage is the image's
    // against the source's image before it; none when the source cannot tell, and then the rows
    // that differ from the kept image are found while copying. An image that differs in nothing
    // from the kept one makes no new frame.
    void keep(const BgraImageView &image, const std::optional<ImageDamage> &damage);

    // How long to wait from now before take() hands out the kept image; none when there is nothing
    // new to hand out.
    [[nodiscard]] std::optional<FramePacer::Clock::duration>
    delayBeforeNextFrame(FramePacer::Clock::time_point now) const;

    // The kept image, once per keep, when the pacer allows it now. The view stays valid until the
    // next keep.
    [[nodiscard]] std::optional<Frame> take(FramePacer::Clock::time_point now);

private:
    [[nodiscard]] ImageDamage copyAll(const BgraImageView &image);
    [[nodiscard]] ImageDamage copyRows(const BgraImageView &image, const ImageDamage &damage);
    [[nodiscard]] ImageDamage copyChangedRows(const BgraImageView &image);

    FramePacer m_pacer;
    std::vector<std::uint8_t> m_pixels;
    BgraImageView m_image;
    ImageDamage m_damage; // since the last take; of no size before the first keep, so that is all new
    bool m_new = false;
};

} // namespace tarnwick
