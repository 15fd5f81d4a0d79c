// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/InputArgument.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::client;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(RemoteInput)

class TestInputArgument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
};

namespace {

RemoteInput input(RemoteInput::Action action, double x = 0, double y = 0)
{
    RemoteInput message;
    message.action = action;
    message.x = x;
    message.y = y;
    return message;
}

RemoteInput key(quint16 code, std::optional<QList<KeyboardModifier>> modifiers = std::nullopt)
{
    RemoteInput message = input(RemoteInput::Action::keyPress);
    message.keyCode = code;
    message.modifiers = std::move(modifiers);
    return message;
}

} // namespace

void TestInputArgument::parses_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<RemoteInput>("expected");

    QTest::newRow("move") << u"move:10,-5"_s << input(RemoteInput::Action::move, 10, -5);
    QTest::newRow("move by fractions at the limit")
        << u"move:-2000,0.5"_s << input(RemoteInput::Action::move, -2000, 0.5);
    QTest::newRow("scroll") << u"scroll:0,-40"_s << input(RemoteInput::Action::scroll, 0, -40);
    QTest::newRow("leftClick") << u"leftClick"_s << input(RemoteInput::Action::leftClick);
    QTest::newRow("rightClick") << u"rightClick"_s << input(RemoteInput::Action::rightClick);
    QTest::newRow("buttonDown") << u"buttonDown"_s << input(RemoteInput::Action::buttonDown);
    QTest::newRow("buttonUp") << u"buttonUp"_s << input(RemoteInput::Action::buttonUp);
    QTest::newRow("key without modifiers") << u"key:36"_s << key(36);
    QTest::newRow("key with modifiers in the order given")
        << u"key:0:command,shift"_s << key(0, QList{KeyboardModifier::command, KeyboardModifier::shift});
    QTest::newRow("key code above the host's limit still travels") << u"key:65535"_s << key(65535);
}

void TestInputArgument::parses()
{
    QFETCH(QString, argument);
    QFETCH(RemoteInput, expected);

    const Result<RemoteInput, QString> parsed = parseInputArgument(argument);
    QVERIFY2(parsed.ok(), parsed.ok() ? "" : qPrintable(parsed.failure()));
    QVERIFY(parsed.value() == expected);
}

void TestInputArgument::refuses_data()
{
    QTest::addColumn<QString>("argument");

    QTest::newRow("unknown action") << u"doubleClick"_s;
    QTest::newRow("keyPress by its JSON name") << u"keyPress"_s;
    QTest::newRow("move with one number") << u"move:10"_s;
    QTest::newRow("move with three numbers") << u"move:1,2,3"_s;
    QTest::newRow("move beyond 2000") << u"move:2000.5,0"_s;
    QTest::newRow("move by nan") << u"move:nan,0"_s;
    QTest::newRow("scroll without numbers") << u"scroll"_s;
    QTest::newRow("click with values") << u"leftClick:1,2"_s;
    QTest::newRow("key without code") << u"key"_s;
    QTest::newRow("key code too large") << u"key:65536"_s;
    QTest::newRow("negative key code") << u"key:-1"_s;
    QTest::newRow("capitalised modifier") << u"key:0:Shift"_s;
    QTest::newRow("empty modifier list") << u"key:0:"_s;
    QTest::newRow("empty argument") << QString();
}

void TestInputArgument::refuses()
{
    QFETCH(QString, argument);
    const Result<RemoteInput, QString> parsed = parseInputArgument(argument);
    QVERIFY(!parsed.ok());
    QVERIFY(!parsed.failure().isEmpty());
}

QTEST_GUILESS_MAIN(TestInputArgument)
#include "tst_inputargument.moc"
