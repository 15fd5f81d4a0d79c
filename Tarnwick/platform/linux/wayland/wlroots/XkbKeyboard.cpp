// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/XkbKeyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdlib>

namespace tarnwick {

namespace {

// xkbcommon numbers keys as X does: the evdev code plus 8.
constexpr int xkbKeyCodeOffset = 8;

const char *orNull(const QByteArray &name)
{
    return name.isEmpty() ? nullptr : name.constData();
}

} // namespace

std::unique_ptr<XkbKeyboard> XkbKeyboard::fromNames(const Names &names)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return nullptr;
    }
    const xkb_rule_names ruleNames{.rules = orNull(names.rules),
                                   .model = orNull(names.model),
                                   .layout = orNull(names.layout),
                                   .variant = orNull(names.variant),
                                   .options = orNull(names.options)};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &ruleNames, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<XkbKeyboard>(new XkbKeyboard(context, keymap));
}

std::unique_ptr<XkbKeyboard> XkbKeyboard::fromKeymapText(const QByteArray &text)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return nullptr;
    }
    xkb_keymap *keymap = xkb_keymap_new_from_buffer(context, text.constData(), std::size_t(text.size()),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<XkbKeyboard>(new XkbKeyboard(context, keymap));
}

XkbKeyboard::XkbKeyboard(xkb_context *context, xkb_keymap *keymap)
    : m_context(context), m_keymap(keymap), m_state(xkb_state_new(keymap))
{
}

XkbKeyboard::~XkbKeyboard()
{
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

QByteArray XkbKeyboard::keymapText() const
{
    char *text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    QByteArray copy(text);
    std::free(text); // NOLINT(cppcoreguidelines-no-malloc): xkbcommon's allocation
    return copy;
}

QString XkbKeyboard::layoutName() const
{
    const char *name = xkb_keymap_layout_get_name(m_keymap, 0);
    return name == nullptr ? QString() : QString::fromUtf8(name);
}

bool XkbKeyboard::updateKey(int evdevKey, bool down)
{
    const auto changed =
        xkb_state_update_key(m_state, xkb_keycode_t(evdevKey + xkbKeyCodeOffset), down ? XKB_KEY_DOWN : XKB_KEY_UP);
    return changed != 0;
}

XkbKeyboard::Modifiers XkbKeyboard::modifiers() const
{
    return {.depressed = xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
            .latched = xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
            .locked = xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
            .group = xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE)};
}

QString XkbKeyboard::text(int evdevKey) const
{
    std::array<char, 64> utf8{};
    xkb_state_key_get_utf8(m_state, xkb_keycode_t(evdevKey + xkbKeyCodeOffset), utf8.data(), utf8.size());
    return QString::fromUtf8(utf8.data());
}

} // namespace tarnwick
