// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/protocol/Messages.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tarnwick;
using namespace Qt::StringLiterals;

using Action = RemoteInput::Action;
using Modifiers = QList<KeyboardModifier>;

Q_DECLARE_METATYPE(std::optional<RemoteInput>)
Q_DECLARE_METATYPE(std::optional<DesktopHello>)
Q_DECLARE_METATYPE(std::optional<HostControlStatus>)

namespace {

QByteArray encoded(const EncodedMessage &message)
{
    return message ? message.value() : QByteArray("<encoding failed>");
}

} // namespace

namespace tarnwick {
// Failure messages show a decoded message as its JSON.
template <typename Message>
requires requires(const Message &message)
{
    message.encode();
}
char *toString(const std::optional<Message> &message)
{
    return QTest::toString(message ? encoded(message->encode()) : QByteArray("<undecodable>"));
}
} // namespace tarnwick

class TestSessionMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesCompactJsonInDeclarationOrder_data();
    void encodesCompactJsonInDeclarationOrder();
    void reportsUnencodableValues_data();
    void reportsUnencodableValues();
    void decodesRemoteInput_data();
    void decodesRemoteInput();
    void decodesDesktopHello_data();
    void decodesDesktopHello();
    void decodesHostControlStatus_data();
    void decodesHostControlStatus();
    void roundTripsEveryMessage();
    void namesEveryCaseInDeclarationOrder();
};

void TestSessionMessages::encodesCompactJsonInDeclarationOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("input move (12, -3) is the 31-byte worked example")
        << encoded(RemoteInput{.action = Action::move, .x = 12, .y = -3}.encode())
        << QByteArray(R"({"action":"move","x":12,"y":-3})");
    QTest::newRow("input with fractions, key code and modifiers")
        << encoded(RemoteInput{.action = Action::keyPress,
                               .x = 0.5,
                               .y = -1.25,
                               .keyCode = 36,
                               .modifiers = Modifiers{KeyboardModifier::shift, KeyboardModifier::command}}
                       .encode())
        << QByteArray(R"({"action":"keyPress","x":0.5,"y":-1.25,"keyCode":36,"modifiers":["shift","command"]})");
    QTest::newRow("input with an empty modifier list keeps it")
        << encoded(RemoteInput{.action = Action::scroll, .x = 0, .y = -40, .modifiers = Modifiers{}}.encode())
        << QByteArray(R"({"action":"scroll","x":0,"y":-40,"modifiers":[]})");
    QTest::newRow("large and tiny coordinates stay exact")
        << encoded(RemoteInput{.action = Action::move, .x = 1e21, .y = 1e-7}.encode())
        << QByteArray(R"({"action":"move","x":1e+21,"y":1e-07})");
    QTest::newRow("host hello with all six fields")
        << encoded(DesktopHello{.version = 1,
                                .name = u"Studio"_s,
                                .width = 1440,
                                .height = 934,
                                .hostID = u"0F6D4C2A-1B3E-4D5F-8A9B-0C1D2E3F4A5B"_s,
                                .supportsKeyboard = true}
                       .encode())
        << QByteArray(R"({"version":1,"name":"Studio","width":1440,"height":934,)"
                      R"("hostID":"0F6D4C2A-1B3E-4D5F-8A9B-0C1D2E3F4A5B","supportsKeyboard":true})");
    QTest::newRow("phone hello leaves absent optionals out")
        << encoded(DesktopHello{.version = 1, .name = u"iPhone"_s, .width = 390, .height = 844}.encode())
        << QByteArray(R"({"version":1,"name":"iPhone","width":390,"height":844})");
    QTest::newRow("name with quotes, backslash, control characters and non-ASCII")
        << encoded(DesktopHello{.name = u"Zoë’s \"Desk\"\\\n\t\u0001/"_s}.encode())
        << QByteArray(R"({"version":1,"name":"Zoë’s \"Desk\"\\\n\t\u0001/","width":0,"height":0})");
    QTest::newRow("status with permission name has three keys")
        << encoded(
               HostControlStatus{.inputAllowed = false, .receivedInputCount = 7, .permissionName = u"Accessibility"_s}
                   .encode())
        << QByteArray(R"({"inputAllowed":false,"receivedInputCount":7,"permissionName":"Accessibility"})");
    QTest::newRow("status without permission name has two keys and no null")
        << encoded(HostControlStatus{.inputAllowed = true, .receivedInputCount = 0}.encode())
        << QByteArray(R"({"inputAllowed":true,"receivedInputCount":0})");
}

void TestSessionMessages::encodesCompactJsonInDeclarationOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    QCOMPARE(json, expected);
}

void TestSessionMessages::reportsUnencodableValues_data()
{
    QTest::addColumn<EncodedMessage>("message");
    QTest::addColumn<EncodingFailure>("expected");

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("x is not a number") << RemoteInput{.action = Action::move, .x = nan, .y = 0}.encode()
                                       << EncodingFailure::nonFiniteNumber;
    QTest::newRow("y is infinite") << RemoteInput{.action = Action::move, .x = 0, .y = -infinity}.encode()
                                   << EncodingFailure::nonFiniteNumber;
    QTest::newRow("name holds a lone surrogate")
        << DesktopHello{.name = QString(QChar(0xD800))}.encode() << EncodingFailure::invalidText;
}

void TestSessionMessages::reportsUnencodableValues()
{
    QFETCH(EncodedMessage, message);
    QFETCH(EncodingFailure, expected);
    QVERIFY(!message);
    QCOMPARE(message.failure(), expected);
}

void TestSessionMessages::decodesRemoteInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<RemoteInput>>("expected");

    const RemoteInput move{.action = Action::move, .x = 1, .y = 2};
    const auto undecodable = std::optional<RemoteInput>();

    QTest::newRow("move without optionals") << QByteArray(R"({"action":"move","x":1,"y":2})") << std::optional(move);
    QTest::newRow("keyCode null is absent")
        << QByteArray(R"({"action":"move","x":1,"y":2,"keyCode":null})") << std::optional(move);
    QTest::newRow("modifiers null is absent")
        << QByteArray(R"({"action":"move","x":1,"y":2,"modifiers":null})") << std::optional(move);
    QTest::newRow("unknown keys are ignored")
        << QByteArray(R"({"pressure":0.4,"action":"move","x":1,"y":2.0})") << std::optional(move);
    QTest::newRow("modifiers keep their order")
        << QByteArray(R"({"action":"keyPress","x":0,"y":0,"keyCode":0,"modifiers":["shift","command"]})")
        << std::optional(RemoteInput{.action = Action::keyPress,
                                     .keyCode = 0,
                                     .modifiers = Modifiers{KeyboardModifier::shift, KeyboardModifier::command}});
    QTest::newRow("keyCode 65535 and fractional coordinates")
        << QByteArray(R"({"action":"buttonDown","x":-0.25,"y":1e3,"keyCode":65535})")
        << std::optional(RemoteInput{.action = Action::buttonDown, .x = -0.25, .y = 1000, .keyCode = 65535});
    QTest::newRow("whole-number keyCode written with a fraction")
        << QByteArray(R"({"action":"keyPress","x":0,"y":0,"keyCode":12.0})")
        << std::optional(RemoteInput{.action = Action::keyPress, .keyCode = 12});

    QTest::newRow("capitalised modifier")
        << QByteArray(R"({"action":"move","x":1,"y":2,"modifiers":["Shift"]})") << undecodable;
    QTest::newRow("modifier that is not a string")
        << QByteArray(R"({"action":"move","x":1,"y":2,"modifiers":["shift",1]})") << undecodable;
    QTest::newRow("modifiers not an array")
        << QByteArray(R"({"action":"move","x":1,"y":2,"modifiers":"shift"})") << undecodable;
    QTest::newRow("unknown action") << QByteArray(R"({"action":"doubleClick","x":1,"y":2})") << undecodable;
    QTest::newRow("action in another case") << QByteArray(R"({"action":"Move","x":1,"y":2})") << undecodable;
    QTest::newRow("keyCode 65536") << QByteArray(R"({"action":"keyPress","x":0,"y":0,"keyCode":65536})") << undecodable;
    QTest::newRow("keyCode -1") << QByteArray(R"({"action":"keyPress","x":0,"y":0,"keyCode":-1})") << undecodable;
    QTest::newRow("keyCode with a fraction")
        << QByteArray(R"({"action":"keyPress","x":0,"y":0,"keyCode":1.5})") << undecodable;
    QTest::newRow("keyCode as a string") << QByteArray(R"({"action":"keyPress","x":0,"y":0,"keyCode":"12"})")
                                         << undecodable;
    QTest::newRow("x is a boolean") << QByteArray(R"({"action":"move","x":true,"y":2})") << undecodable;
    QTest::newRow("x is a string") << QByteArray(R"({"action":"move","x":"1","y":2})") << undecodable;
    QTest::newRow("y is null") << QByteArray(R"({"action":"move","x":1,"y":null})") << undecodable;
    QTest::newRow("y is missing") << QByteArray(R"({"action":"move","x":1})") << undecodable;
    QTest::newRow("action is missing") << QByteArray(R"({"x":1,"y":2})") << undecodable;
    QTest::newRow("an array, not an object") << QByteArray(R"([{"action":"move","x":1,"y":2}])") << undecodable;
    QTest::newRow("two objects") << QByteArray(R"({"action":"move","x":1,"y":2}{})") << undecodable;
    QTest::newRow("number too large for a double") << QByteArray(R"({"action":"move","x":1e400,"y":2})") << undecodable;
    QTest::newRow("empty payload") << QByteArray() << undecodable;
    QTest::newRow("invalid UTF-8 inside a string")
        << QByteArray("{\"action\":\"move\xff\",\"x\":1,\"y\":2}") << undecodable;
    QTest::newRow("invalid UTF-8 in an ignored key")
        << QByteArray("{\"\xc3\x28\":0,\"action\":\"move\",\"x\":1,\"y\":2}") << undecodable;
}

void TestSessionMessages::decodesRemoteInput()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<RemoteInput>, expected);
    QCOMPARE(RemoteInput::decode(json), expected);
}

void TestSessionMessages::decodesDesktopHello_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<DesktopHello>>("expected");

    const DesktopHello phone{.version = 1, .name = u"Ada’s iPad"_s, .width = 820, .height = 1180};
    const auto undecodable = std::optional<DesktopHello>();

    QTest::newRow("phone hello with the four required keys")
        << QByteArray(R"({"version":1,"name":"Ada’s iPad","width":820,"height":1180})") << std::optional(phone);
    QTest::newRow("a future key is ignored")
        << QByteArray(R"({"version":1,"name":"Ada’s iPad","width":820,"height":1180,"codecs":["jpeg"]})")
        << std::optional(phone);
    QTest::newRow("optionals null are absent")
        << QByteArray(R"({"version":1,"name":"Ada’s iPad","width":820,"height":1180,"hostID":null,)"
                      R"("supportsKeyboard":null})")
        << std::optional(phone);
    QTest::newRow("host hello with its optionals")
        << QByteArray(R"({"version":1,"name":"Desk","width":1440,"height":810,"hostID":"AB","supportsKeyboard":true})")
        << std::optional(DesktopHello{.version = 1,
                                      .name = u"Desk"_s,
                                      .width = 1440,
                                      .height = 810,
                                      .hostID = u"AB"_s,
                                      .supportsKeyboard = true});
    QTest::newRow("another version still decodes")
        << QByteArray(R"({"version":2,"name":"","width":0,"height":0})") << std::optional(DesktopHello{.version = 2});

    QTest::newRow("without width") << QByteArray(R"({"version":1,"name":"Phone","height":1180})") << undecodable;
    QTest::newRow("version as a string") << QByteArray(R"({"version":"1","name":"P","width":1,"height":1})")
                                         << undecodable;
    QTest::newRow("version with a fraction")
        << QByteArray(R"({"version":1.5,"name":"P","width":1,"height":1})") << undecodable;
    QTest::newRow("name as a number") << QByteArray(R"({"version":1,"name":7,"width":1,"height":1})") << undecodable;
    QTest::newRow("width as a boolean") << QByteArray(R"({"version":1,"name":"P","width":true,"height":1})")
                                        << undecodable;
    QTest::newRow("supportsKeyboard as a string")
        << QByteArray(R"({"version":1,"name":"P","width":1,"height":1,"supportsKeyboard":"yes"})") << undecodable;
    QTest::newRow("name with an escaped lone surrogate")
        << QByteArray(R"({"version":1,"name":"P\udc00","width":1,"height":1})") << undecodable;
    QTest::newRow("hostID as a number") << QByteArray(R"({"version":1,"name":"P","width":1,"height":1,"hostID":5})")
                                        << undecodable;
}

void TestSessionMessages::decodesDesktopHello()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<DesktopHello>, expected);
    QCOMPARE(DesktopHello::decode(json), expected);
}

void TestSessionMessages::decodesHostControlStatus_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<HostControlStatus>>("expected");

    QTest::newRow("with permission name")
        << QByteArray(R"({"inputAllowed":true,"receivedInputCount":3,"permissionName":"Accessibility"})")
        << std::optional(
               HostControlStatus{.inputAllowed = true, .receivedInputCount = 3, .permissionName = u"Accessibility"_s});
    QTest::newRow("without permission name")
        << QByteArray(R"({"receivedInputCount":0,"inputAllowed":false})") << std::optional(HostControlStatus{});
    QTest::newRow("inputAllowed missing")
        << QByteArray(R"({"receivedInputCount":0})") << std::optional<HostControlStatus>();
    QTest::newRow("inputAllowed as a number")
        << QByteArray(R"({"inputAllowed":1,"receivedInputCount":0})") << std::optional<HostControlStatus>();
    QTest::newRow("receivedInputCount as a boolean")
        << QByteArray(R"({"inputAllowed":true,"receivedInputCount":true})") << std::optional<HostControlStatus>();
}

void TestSessionMessages::decodesHostControlStatus()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<HostControlStatus>, expected);
    QCOMPARE(HostControlStatus::decode(json), expected);
}

void TestSessionMessages::roundTripsEveryMessage()
{
    const QList<RemoteInput> inputs{
        {.action = Action::move, .x = 12, .y = -3},
        {.action = Action::scroll, .x = 0.1, .y = -1999.75},
        {.action = Action::keyPress,
         .x = 0,
         .y = 0,
         .keyCode = 126,
         .modifiers = Modifiers(allKeyboardModifiers.begin(), allKeyboardModifiers.end())},
        {.action = Action::buttonUp, .x = 5e-324, .y = 1.7976931348623157e308},
    };
    for (const RemoteInput &input : inputs)
        QCOMPARE(RemoteInput::decode(encoded(input.encode())), std::optional(input));

    const DesktopHello hello{.version = 1,
                             .name = u"Café “Nord” — 🖥"_s,
                             .width = 1440,
                             .height = 934,
                             .hostID = u"ID"_s,
                             .supportsKeyboard = false};
    QCOMPARE(DesktopHello::decode(encoded(hello.encode())), std::optional(hello));

    const HostControlStatus status{.inputAllowed = true,
                                   .receivedInputCount = 1'000'000'000'000,
                                   .permissionName = u"Device Control and Data Access"_s};
    QCOMPARE(HostControlStatus::decode(encoded(status.encode())), std::optional(status));
}

void TestSessionMessages::namesEveryCaseInDeclarationOrder()
{
    QStringList modifiers;
    for (const KeyboardModifier modifier : allKeyboardModifiers) {
        modifiers.append(keyboardModifierName(modifier));
        QCOMPARE(keyboardModifierFromName(modifiers.last()), std::optional(modifier));
    }
    QCOMPARE(modifiers,
             (QStringList{u"shift"_s, u"control"_s, u"option"_s, u"command"_s, u"capsLock"_s, u"function"_s}));

    const QStringList actions{u"move"_s,     u"leftClick"_s, u"rightClick"_s, u"buttonDown"_s,
                              u"buttonUp"_s, u"scroll"_s,    u"keyPress"_s};
    for (const QString &name : actions) {
        const std::optional<Action> action = remoteInputActionFromName(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(remoteInputActionName(*action), name);
    }
}

QTEST_APPLESS_MAIN(TestSessionMessages)
#include "tst_sessionmessages.moc"
