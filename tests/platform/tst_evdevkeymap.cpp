// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/EvdevKeyMap.h"
#include "Tarnwick/platform/linux/X11EventServices.h"

#include <QSet>
#include <QTest>

#include <linux/input-event-codes.h>

using namespace tarnwick;

Q_DECLARE_METATYPE(KeyboardEvent)
Q_DECLARE_METATYPE(std::vector<KeyTransition>)

class TestEvdevKeyMap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyPositions_data();
    void keyPositions();
    void everyKeyIsADistinctXKey();
    void modifierFlags_data();
    void modifierFlags();
    void transitions_data();
    void transitions();
};

void TestEvdevKeyMap::keyPositions_data()
{
    QTest::addColumn<quint16>("virtualKey");
    QTest::addColumn<std::optional<int>>("evdev");

    const auto row = [](const char *name, quint16 virtualKey, std::optional<int> evdev) {
        QTest::newRow(name) << virtualKey << evdev;
    };
    // Letters by position: the codes follow the Mac's first keyboards, not the alphabet.
    row("0 is A", 0, KEY_A);
    row("1 is S", 1, KEY_S);
    row("4 is H", 4, KEY_H);
    row("5 is G", 5, KEY_G);
    row("6 is Z", 6, KEY_Z);
    row("11 is B", 11, KEY_B);
    row("12 is Q", 12, KEY_Q);
    row("13 is W", 13, KEY_W);
    row("16 is Y", 16, KEY_Y);
    row("17 is T", 17, KEY_T);
    row("31 is O", 31, KEY_O);
    row("45 is N", 45, KEY_N);
    row("46 is M", 46, KEY_M);
    // Digits, out of order as well.
    row("18 is 1", 18, KEY_1);
    row("21 is 4", 21, KEY_4);
    row("22 is 6", 22, KEY_6);
    row("23 is 5", 23, KEY_5);
    row("25 is 9", 25, KEY_9);
    row("26 is 7", 26, KEY_7);
    row("28 is 8", 28, KEY_8);
    row("29 is 0", 29, KEY_0);
    // Punctuation.
    row("24 is =", 24, KEY_EQUAL);
    row("27 is -", 27, KEY_MINUS);
    row("30 is ]", 30, KEY_RIGHTBRACE);
    row("33 is [", 33, KEY_LEFTBRACE);
    row("39 is '", 39, KEY_APOSTROPHE);
    row("41 is ;", 41, KEY_SEMICOLON);
    row("42 is backslash", 42, KEY_BACKSLASH);
    row("43 is ,", 43, KEY_COMMA);
    row("44 is /", 44, KEY_SLASH);
    row("47 is .", 47, KEY_DOT);
    row("50 is `", 50, KEY_GRAVE);
    row("10 is the ISO key beside left Shift", 10, KEY_102ND);
    // Editing and navigation.
    row("36 is Return", 36, KEY_ENTER);
    row("48 is Tab", 48, KEY_TAB);
    row("49 is Space", 49, KEY_SPACE);
    row("51, Delete, is Backspace", 51, KEY_BACKSPACE);
    row("117, forward Delete, is Delete", 117, KEY_DELETE);
    row("53 is Escape", 53, KEY_ESC);
    row("114, Help, is Insert", 114, KEY_INSERT);
    row("115 is Home", 115, KEY_HOME);
    row("119 is End", 119, KEY_END);
    row("116 is Page Up", 116, KEY_PAGEUP);
    row("121 is Page Down", 121, KEY_PAGEDOWN);
    row("123 is Left", 123, KEY_LEFT);
    row("124 is Right", 124, KEY_RIGHT);
    row("125 is Down", 125, KEY_DOWN);
    row("126 is Up", 126, KEY_UP);
    // Function keys.
    row("122 is F1", 122, KEY_F1);
    row("120 is F2", 120, KEY_F2);
    row("99 is F3", 99, KEY_F3);
    row("118 is F4", 118, KEY_F4);
    row("96 is F5", 96, KEY_F5);
    row("109 is F10", 109, KEY_F10);
    row("111 is F12", 111, KEY_F12);
    row("105 is F13", 105, KEY_F13);
    row("64 is F17", 64, KEY_F17);
    row("90 is F20", 90, KEY_F20);
    // The keypad.
    row("82 is keypad 0", 82, KEY_KP0);
    row("89 is keypad 7", 89, KEY_KP7);
    row("91 is keypad 8", 91, KEY_KP8);
    row("92 is keypad 9", 92, KEY_KP9);
    row("65 is keypad .", 65, KEY_KPDOT);
    row("67 is keypad *", 67, KEY_KPASTERISK);
    row("69 is keypad +", 69, KEY_KPPLUS);
    row("75 is keypad /", 75, KEY_KPSLASH);
    row("76 is keypad Enter", 76, KEY_KPENTER);
    row("78 is keypad -", 78, KEY_KPMINUS);
    row("81 is keypad =", 81, KEY_KPEQUAL);
    row("71, keypad Clear, is Num Lock", 71, KEY_NUMLOCK);
    // Modifiers: command is Super.
    row("55 is left Super", 55, KEY_LEFTMETA);
    row("54 is right Super", 54, KEY_RIGHTMETA);
    row("56 is left Shift", 56, KEY_LEFTSHIFT);
    row("60 is right Shift", 60, KEY_RIGHTSHIFT);
    row("58 is left Alt", 58, KEY_LEFTALT);
    row("61 is right Alt", 61, KEY_RIGHTALT);
    row("59 is left Control", 59, KEY_LEFTCTRL);
    row("62 is right Control", 62, KEY_RIGHTCTRL);
    row("57 is Caps Lock", 57, KEY_CAPSLOCK);
    row("110 is the Menu key", 110, KEY_COMPOSE);
    // No position.
    row("63, fn, has no key X sees", 63, std::nullopt);
    row("52 has no key", 52, std::nullopt);
    row("66 has no key", 66, std::nullopt);
    row("68 has no key", 68, std::nullopt);
    row("108 has no key", 108, std::nullopt);
    row("112 has no key", 112, std::nullopt);
    row("127 is past the table", 127, std::nullopt);
    row("65535 is past the table", 65535, std::nullopt);
}

void TestEvdevKeyMap::keyPositions()
{
    QFETCH(quint16, virtualKey);
    QFETCH(std::optional<int>, evdev);

    QCOMPARE(evdevKeyCode(virtualKey), evdev);
}

// A slip in the table would show as two codes on one key, or a key X cannot name.
void TestEvdevKeyMap::everyKeyIsADistinctXKey()
{
    QSet<int> keys;
    for (quint16 virtualKey = 0; virtualKey <= 126; ++virtualKey) {
        const std::optional<int> evdev = evdevKeyCode(virtualKey);
        if (!evdev) {
            continue;
        }
        QVERIFY2(*evdev > KEY_RESERVED && *evdev + x11KeyCodeOffset <= 255, qPrintable(QString::number(virtualKey)));
        QVERIFY2(!keys.contains(*evdev), qPrintable(QString::number(virtualKey)));
        keys.insert(*evdev);
    }
}

void TestEvdevKeyMap::modifierFlags_data()
{
    QTest::addColumn<quint16>("virtualKey");
    QTest::addColumn<quint64>("flag");

    QTest::newRow("59 control") << quint16(59) << quint64(0x40000);
    QTest::newRow("62 right control") << quint16(62) << quint64(0x40000);
    QTest::newRow("58 option") << quint16(58) << quint64(0x80000);
    QTest::newRow("61 right option") << quint16(61) << quint64(0x80000);
    QTest::newRow("56 shift") << quint16(56) << quint64(0x20000);
    QTest::newRow("60 right shift") << quint16(60) << quint64(0x20000);
    QTest::newRow("55 command") << quint16(55) << quint64(0x100000);
    QTest::newRow("54 right command") << quint16(54) << quint64(0x100000);
    QTest::newRow("57 capsLock") << quint16(57) << quint64(0x10000);
    QTest::newRow("63 function") << quint16(63) << quint64(0x800000);
    QTest::newRow("0 is no modifier") << quint16(0) << quint64(0);
    QTest::newRow("53 is no modifier") << quint16(53) << quint64(0);
}

void TestEvdevKeyMap::modifierFlags()
{
    QFETCH(quint16, virtualKey);
    QFETCH(quint64, flag);

    QCOMPARE(modifierFlag(virtualKey), flag);
}

void TestEvdevKeyMap::transitions_data()
{
    QTest::addColumn<KeyboardEvent>("event");
    QTest::addColumn<std::vector<KeyTransition>>("transitions");

    using Keys = std::vector<KeyTransition>;
    QTest::newRow("a down") << KeyboardEvent{0, true, false, 0x100000} << Keys{{KEY_A, true}};
    QTest::newRow("a up, its flags left to the modifiers around it")
        << KeyboardEvent{0, false, false, 0x100000} << Keys{{KEY_A, false}};
    QTest::newRow("command held") << KeyboardEvent{55, true, true, 0x100000} << Keys{{KEY_LEFTMETA, true}};
    QTest::newRow("command let go") << KeyboardEvent{55, false, true, 0} << Keys{{KEY_LEFTMETA, false}};
    QTest::newRow("shift by its flag, not by key down")
        << KeyboardEvent{56, true, true, 0x100000} << Keys{{KEY_LEFTSHIFT, false}};
    QTest::newRow("caps lock on: toggled")
        << KeyboardEvent{57, true, true, 0x10000} << Keys{{KEY_CAPSLOCK, true}, {KEY_CAPSLOCK, false}};
    QTest::newRow("caps lock off: toggled back")
        << KeyboardEvent{57, false, true, 0} << Keys{{KEY_CAPSLOCK, true}, {KEY_CAPSLOCK, false}};
    QTest::newRow("flags-changed of a key that is no modifier") << KeyboardEvent{0, true, true, 0} << Keys{};
    QTest::newRow("fn: no key the desktop sees") << KeyboardEvent{63, true, true, 0x800000} << Keys{};
    QTest::newRow("code without a position") << KeyboardEvent{127, true, false, 0} << Keys{};
}

void TestEvdevKeyMap::transitions()
{
    QFETCH(KeyboardEvent, event);
    QFETCH(std::vector<KeyTransition>, transitions);

    QVERIFY(keyTransitions(event) == transitions);
}

QTEST_GUILESS_MAIN(TestEvdevKeyMap)
#include "tst_evdevkeymap.moc"
