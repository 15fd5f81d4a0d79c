// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tarnwick {

// A keyboard layout compiled by xkbcommon, and the state of its modifiers as keys go down and up,
// so a virtual keyboard can both upload the layout and say which modifiers its keys hold.
class XkbKeyboard {
public:
    // Which layout, by the XKB rule names; an empty field is the session's XKB_DEFAULT_RULES,
    // _MODEL, _LAYOUT, _VARIANT or _OPTIONS, or xkbcommon's own default.
    struct Names {
        QByteArray rules;
        QByteArray model;
        QByteArray layout;
        QByteArray variant;
        QByteArray options;
    };

    // The modifier state as wl_keyboard and the virtual keyboard carry it.
    struct Modifiers {
        quint32 depressed = 0;
        quint32 latched = 0;
        quint32 locked = 0;
        quint32 group = 0;

        friend bool operator==(const Modifiers &, const Modifiers &) = default;
    };

    // None when xkbcommon cannot compile it.
    [[nodiscard]] static std::unique_ptr<XkbKeyboard> fromNames(const Names &names);
    // From a keymap in the text format compositors send to clients.
    [[nodiscard]] static std::unique_ptr<XkbKeyboard> fromKeymapText(const QByteArray &text);

    ~XkbKeyboard();
    XkbKeyboard(const XkbKeyboard &) = delete;
    XkbKeyboard &operator=(const XkbKeyboard &) = delete;

    // The whole keymap as text, without the terminating zero the protocol wants after it.
    [[nodiscard]] QByteArray keymapText() const;
    // The name of the first layout ("German"), for the log.
    [[nodiscard]] QString layoutName() const;

    // The evdev key going down or up; true when that changed the modifiers.
    bool updateKey(int evdevKey, bool down);
    [[nodiscard]] Modifiers modifiers() const;
    // What the key types with the modifiers as they are now; empty for keys that type nothing.
    [[nodiscard]] QString text(int evdevKey) const;

private:
    XkbKeyboard(xkb_context *context, xkb_keymap *keymap);

    xkb_context *m_context;
    xkb_keymap *m_keymap;
    xkb_state *m_state;
};

} // namespace tarnwick
