// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The person's layout as xkbcommon compiles it, fed keys by their Mac positions: what each key
// types under the modifiers held, which is what a virtual keyboard with this layout types.

#include "Tarnwick/platform/linux/EvdevKeyMap.h"
#include "Tarnwick/platform/linux/wayland/wlroots/XkbKeyboard.h"

#include <QTest>

#include <linux/input-event-codes.h>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<XkbKeyboard> layout(const QByteArray &name)
{
    return XkbKeyboard::fromNames({.rules = "evdev", .model = "pc105", .layout = name});
}

int evdev(quint16 virtualKey)
{
    return evdevKeyCode(virtualKey).value_or(KEY_RESERVED);
}

} // namespace

class TestXkbKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysTypeWhatTheLayoutTypes_data();
    void keysTypeWhatTheLayoutTypes();
    void capsLockPressedTwiceIsAsBefore();
    void theKeymapTextCompilesToTheSameLayout();
    void aKeymapTextThatIsNotOneCompilesToNothing();
    void onlyModifierKeysChangeTheModifiers();
};

void TestXkbKeyboard::keysTypeWhatTheLayoutTypes_data()
{
    QTest::addColumn<QByteArray>("layoutName");
    QTest::addColumn<QList<quint16>>("held");
    QTest::addColumn<quint16>("virtualKey");
    QTest::addColumn<QString>("typed");

    const QList<quint16> none;
    const QList<quint16> shift{56};
    const QList<quint16> rightOption{61};
    // Mac key codes: 0 A, 6 Z, 16 Y, 18 1, 19 2, 41 ;, 39 ', 10 the ISO key, 12 Q, 50 `, 44 /.
    QTest::newRow("us: the Z position types z") << "us"_ba << none << quint16(6) << u"z"_s;
    QTest::newRow("de: the Z position types y") << "de"_ba << none << quint16(6) << u"y"_s;
    QTest::newRow("us: the Y position types y") << "us"_ba << none << quint16(16) << u"y"_s;
    QTest::newRow("de: the Y position types z") << "de"_ba << none << quint16(16) << u"z"_s;
    QTest::newRow("us: shift 2 types @") << "us"_ba << shift << quint16(19) << u"@"_s;
    QTest::newRow("de: shift 2 types \"") << "de"_ba << shift << quint16(19) << u"\""_s;
    QTest::newRow("us: the ; position types ;") << "us"_ba << none << quint16(41) << u";"_s;
    QTest::newRow("de: the ; position types ö") << "de"_ba << none << quint16(41) << u"ö"_s;
    QTest::newRow("de: the ' position types ä") << "de"_ba << none << quint16(39) << u"ä"_s;
    QTest::newRow("de: the ISO key types <") << "de"_ba << none << quint16(10) << u"<"_s;
    QTest::newRow("de: shift ` types °") << "de"_ba << shift << quint16(50) << u"°"_s;
    QTest::newRow("de: shift / types _") << "de"_ba << shift << quint16(44) << u"_"_s;
    // Right Option is AltGr, which types the layout's third level.
    QTest::newRow("de: right option Q types @") << "de"_ba << rightOption << quint16(12) << u"@"_s;
    QTest::newRow("us: shift A types A") << "us"_ba << shift << quint16(0) << u"A"_s;
}

void TestXkbKeyboard::keysTypeWhatTheLayoutTypes()
{
    QFETCH(QByteArray, layoutName);
    QFETCH(QList<quint16>, held);
    QFETCH(quint16, virtualKey);
    QFETCH(QString, typed);

    const std::unique_ptr<XkbKeyboard> keyboard = layout(layoutName);
    QVERIFY(keyboard);
    for (const quint16 modifier : held) {
        QVERIFY(keyboard->updateKey(evdev(modifier), true));
    }
    QCOMPARE(keyboard->text(evdev(virtualKey)), typed);
}

void TestXkbKeyboard::capsLockPressedTwiceIsAsBefore()
{
    const std::unique_ptr<XkbKeyboard> keyboard = layout("us");
    QVERIFY(keyboard);
    const XkbKeyboard::Modifiers before = keyboard->modifiers();
    const auto tap = [&] {
        keyboard->updateKey(KEY_CAPSLOCK, true);
        keyboard->updateKey(KEY_CAPSLOCK, false);
    };
    tap();
    QCOMPARE(keyboard->text(KEY_A), u"A"_s);
    QVERIFY(keyboard->modifiers().locked != before.locked);
    tap();
    QCOMPARE(keyboard->text(KEY_A), u"a"_s);
    QCOMPARE(keyboard->modifiers(), before);
}

void TestXkbKeyboard::theKeymapTextCompilesToTheSameLayout()
{
    const std::unique_ptr<XkbKeyboard> german = layout("de");
    QVERIFY(german);
    const std::unique_ptr<XkbKeyboard> again = XkbKeyboard::fromKeymapText(german->keymapText());
    QVERIFY(again);
    QCOMPARE(again->layoutName(), german->layoutName());
    QCOMPARE(again->text(KEY_Y), u"z"_s);
    QVERIFY(!german->keymapText().endsWith('\0'));
}

void TestXkbKeyboard::aKeymapTextThatIsNotOneCompilesToNothing()
{
    QVERIFY(!XkbKeyboard::fromKeymapText("xkb_keymap { nonsense"_ba));
    QVERIFY(!XkbKeyboard::fromKeymapText({}));
    QVERIFY(!XkbKeyboard::fromNames({.layout = "no-such-layout"}));
}

void TestXkbKeyboard::onlyModifierKeysChangeTheModifiers()
{
    const std::unique_ptr<XkbKeyboard> keyboard = layout("us");
    QVERIFY(keyboard);
    QVERIFY(!keyboard->updateKey(KEY_A, true));
    QVERIFY(!keyboard->updateKey(KEY_A, false));
    QVERIFY(keyboard->updateKey(KEY_LEFTSHIFT, true));
    QVERIFY(keyboard->modifiers().depressed != 0);
    QVERIFY(keyboard->updateKey(KEY_LEFTSHIFT, false));
    QCOMPARE(keyboard->modifiers(), XkbKeyboard::Modifiers{});
}

QTEST_GUILESS_MAIN(TestXkbKeyboard)
#include "tst_xkbkeyboard.moc"
