// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/X11ScreenDamage.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Smallest versions with what is used here: DAMAGE 1.1 for subtracting into a region, XFIXES 2
// for regions and the cursor image.
constexpr std::uint32_t damageMajor = 1, damageMinor = 1;
constexpr std::uint32_t xfixesMajor = 2, xfixesMinor = 0;

} // namespace

std::optional<QString> X11ScreenDamage::unsupportedReason(const X11Connection &connection)
{
    if (connection.extension(&xcb_damage_id) == nullptr) {
        return u"The X server can’t report screen changes (it lacks the DAMAGE extension)."_s;
    }
    if (connection.extension(&xcb_xfixes_id) == nullptr) {
        return u"The X server lacks the XFIXES extension, which capture needs."_s;
    }
    xcb_connection_t *xcb = connection.get();
    const XcbReply<xcb_xfixes_query_version_reply_t> xfixes(
        xcb_xfixes_query_version_reply(xcb, xcb_xfixes_query_version(xcb, xfixesMajor, xfixesMinor), nullptr));
    const XcbReply<xcb_damage_query_version_reply_t> damage(
        xcb_damage_query_version_reply(xcb, xcb_damage_query_version(xcb, damageMajor, damageMinor), nullptr));
    if (!xfixes || !damage) {
        return std::nullopt;
    }
    if (xfixes->major_version < xfixesMajor ||
        (damage->major_version == damageMajor && damage->minor_version < damageMinor)) {
        return u"The X server’s DAMAGE or XFIXES extension is too old for capture."_s;
    }
    return std::nullopt;
}

X11ScreenDamage::X11ScreenDamage(const X11Connection &connection) : m_connection(connection)
{
    xcb_connection_t *xcb = m_connection.get();
    m_damage = xcb_generate_id(xcb);
    xcb_damage_create(xcb, m_damage, m_connection.root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    m_region = xcb_generate_id(xcb);
    xcb_xfixes_create_region(xcb, m_region, 0, nullptr);
}

X11ScreenDamage::~X11ScreenDamage()
{
    if (!m_connection.hasFailed()) {
        xcb_damage_destroy(m_connection.get(), m_damage);
        xcb_xfixes_destroy_region(m_connection.get(), m_region);
        xcb_flush(m_connection.get());
    }
}

std::uint8_t X11ScreenDamage::notifyEvent() const
{
    return m_connection.extension(&xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
}

std::optional<ImageDamage> X11ScreenDamage::take(QRect frame)
{
    xcb_connection_t *xcb = m_connection.get();
    xcb_damage_subtract(xcb, m_damage, XCB_NONE, m_region);
    const XcbReply<xcb_xfixes_fetch_region_reply_t> region(
        xcb_xfixes_fetch_region_reply(xcb, xcb_xfixes_fetch_region(xcb, m_region), nullptr));
    if (!region) {
        return std::nullopt;
    }
    ImageDamage damage(frame.size());
    const xcb_rectangle_t *rectangles = xcb_xfixes_fetch_region_rectangles(region.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(region.get());
    for (int index = 0; index < count; ++index) {
        const xcb_rectangle_t &rectangle = rectangles[index];
        damage.add(QRect(rectangle.x - frame.x(), rectangle.y - frame.y(), rectangle.width, rectangle.height));
    }
    return damage;
}

} // namespace tarnwick
