// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/EvdevKeyMap.h"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace tarnwick {

namespace {

constexpr quint16 highestVirtualKey = 126;
constexpr quint64 capsLockFlag = 0x10000;

// By virtual key code; codes left out have no key. One row a line, so that each reads on its own.
// clang-format off
constexpr std::pair<quint16, int> keyPositions[] = {
    {0, KEY_A},
    {1, KEY_S},
    {2, KEY_D},
    {3, KEY_F},
    {4, KEY_H},
    {5, KEY_G},
    {6, KEY_Z},
    {7, KEY_X},
    {8, KEY_C},
    {9, KEY_V},
    {10, KEY_102ND}, // the ISO key beside the left Shift (§ on a Mac's ISO keyboard)
    {11, KEY_B},
    {12, KEY_Q},
    {13, KEY_W},
    {14, KEY_E},
    {15, KEY_R},
    {16, KEY_Y},
    {17, KEY_T},
    {18, KEY_1},
    {19, KEY_2},
    {20, KEY_3},
    {21, KEY_4},
    {22, KEY_6},
    {23, KEY_5},
    {24, KEY_EQUAL},
    {25, KEY_9},
    {26, KEY_7},
    {27, KEY_MINUS},
    {28, KEY_8},
    {29, KEY_0},
    {30, KEY_RIGHTBRACE},
    {31, KEY_O},
    {32, KEY_U},
    {33, KEY_LEFTBRACE},
    {34, KEY_I},
    {35, KEY_P},
    {36, KEY_ENTER},
    {37, KEY_L},
    {38, KEY_J},
    {39, KEY_APOSTROPHE},
    {40, KEY_K},
    {41, KEY_SEMICOLON},
    {42, KEY_BACKSLASH},
    {43, KEY_COMMA},
    {44, KEY_SLASH},
    {45, KEY_N},
    {46, KEY_M},
    {47, KEY_DOT},
    {48, KEY_TAB},
    {49, KEY_SPACE},
    {50, KEY_GRAVE},
    {51, KEY_BACKSPACE}, // the Mac's Delete
    {53, KEY_ESC},
    {54, KEY_RIGHTMETA}, // right Command
    {55, KEY_LEFTMETA}, // Command: Super, so that Control stays Control
    {56, KEY_LEFTSHIFT},
    {57, KEY_CAPSLOCK},
    {58, KEY_LEFTALT}, // Option
    {59, KEY_LEFTCTRL},
    {60, KEY_RIGHTSHIFT},
    {61, KEY_RIGHTALT}, // right Option: AltGr where the layout has one, as it types the extra characters on a Mac
    {62, KEY_RIGHTCTRL},
    {64, KEY_F17},
    {65, KEY_KPDOT},
    {67, KEY_KPASTERISK},
    {69, KEY_KPPLUS},
    {71, KEY_NUMLOCK}, // the keypad's Clear, where a PC keypad has Num Lock
    {72, KEY_VOLUMEUP},
    {73, KEY_VOLUMEDOWN},
    {74, KEY_MUTE},
    {75, KEY_KPSLASH},
    {76, KEY_KPENTER},
    {78, KEY_KPMINUS},
    {79, KEY_F18},
    {80, KEY_F19},
    {81, KEY_KPEQUAL},
    {82, KEY_KP0},
    {83, KEY_KP1},
    {84, KEY_KP2},
    {85, KEY_KP3},
    {86, KEY_KP4},
    {87, KEY_KP5},
    {88, KEY_KP6},
    {89, KEY_KP7},
    {90, KEY_F20},
    {91, KEY_KP8},
    {92, KEY_KP9},
    {93, KEY_YEN}, // JIS ¥
    {94, KEY_RO}, // JIS _
    {95, KEY_KPJPCOMMA}, // JIS keypad comma
    {96, KEY_F5},
    {97, KEY_F6},
    {98, KEY_F7},
    {99, KEY_F3},
    {100, KEY_F8},
    {101, KEY_F9},
    {102, KEY_HANJA}, // JIS Eisu, the second language key
    {103, KEY_F11},
    {104, KEY_HANGEUL}, // JIS Kana, the first language key
    {105, KEY_F13},
    {106, KEY_F16},
    {107, KEY_F14},
    {109, KEY_F10},
    {110, KEY_COMPOSE}, // the PC keyboard's Menu key
    {111, KEY_F12},
    {113, KEY_F15},
    {114, KEY_INSERT}, // Help, where a PC keyboard has Insert
    {115, KEY_HOME},
    {116, KEY_PAGEUP},
    {117, KEY_DELETE}, // the Mac's forward Delete
    {118, KEY_F4},
    {119, KEY_END},
    {120, KEY_F2},
    {121, KEY_PAGEDOWN},
    {122, KEY_F1},
    {123, KEY_LEFT},
    {124, KEY_RIGHT},
    {125, KEY_DOWN},
    {126, KEY_UP},
};
// clang-format on

constexpr std::array<int, highestVirtualKey + 1> keyTable = [] {
    std::array<int, highestVirtualKey + 1> table{}; // KEY_RESERVED: no key
    for (const auto &[virtualKey, evdev] : keyPositions) {
        table.at(virtualKey) = evdev;
    }
    return table;
}();

} // namespace

std::optional<int> evdevKeyCode(quint16 virtualKey)
{
    if (virtualKey > highestVirtualKey || keyTable.at(virtualKey) == KEY_RESERVED) {
        return std::nullopt;
    }
    return keyTable.at(virtualKey);
}

quint64 modifierFlag(quint16 virtualKey)
{
    switch (virtualKey) {
    case 56:
    case 60: return 0x20000; // shift
    case 57: return 0x10000; // capsLock
    case 58:
    case 61: return 0x80000; // option
    case 59:
    case 62: return 0x40000; // control
    case 54:
    case 55: return 0x100000; // command
    case 63: return 0x800000; // function
    default: return 0;
    }
}

std::vector<KeyTransition> keyTransitions(const KeyboardEvent &event)
{
    const std::optional<int> evdev = evdevKeyCode(event.virtualKey);
    if (!evdev) {
        return {};
    }
    if (!event.flagsChanged) {
        // The modifiers are the keys held, which the flags-changed events around this key press
        // and release.
        return {{*evdev, event.keyDown}};
    }
    const quint64 flag = modifierFlag(event.virtualKey);
    if (flag == capsLockFlag) {
        return {{*evdev, true}, {*evdev, false}};
    }
    if (flag != 0) {
        return {{*evdev, (event.flags & flag) != 0}};
    }
    return {};
}

} // namespace tarnwick
