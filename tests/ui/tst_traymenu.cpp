// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/protocol/Messages.h"
#include "Tarnwick/ui/HostTray.h"
#include "Tarnwick/ui/TrayMenu.h"
#include "tests/host/HostRig.h"

#include <QApplication>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;

namespace {

// One row of the menu as the person sees it: its text, or "—" for a separator; hidden rows left out.
QStringList rows(QMenu &menu)
{
    QStringList seen;
    for (const QAction *action : menu.actions()) {
        if (!action->isVisible())
            continue;
        QString row = action->isSeparator() ? u"—"_s : action->text();
        if (!action->isEnabled())
            row += u" (disabled)"_s;
        seen.append(row);
    }
    return seen;
}

QAction *action(QMenu &menu, const QString &text)
{
    for (QAction *candidate : menu.actions()) {
        if (candidate->isVisible() && candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

enum class HostState { notSharing, starting, sharing, connected };

} // namespace

class TestTrayMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowTheHost_data();
    void rowsFollowTheHost();
    void startSharingOpensTheWindowFirst();
    void theTextRowsDoNothing();
    void quitStopsSharingBeforeQuitting();
    void aPhoneNameIsShownAsItIs();
    void theIconIsMarkedWhileAPhoneIsConnected();
};

void TestTrayMenu::rowsFollowTheHost_data()
{
    QTest::addColumn<HostState>("state");
    QTest::addColumn<QStringList>("expected");
    const QString code = u"Pairing code: "_s + storedCode;
    QTest::newRow("not sharing, not starting")
        << HostState::notSharing
        << QStringList{u"Sharing is off"_s, u"—"_s, u"Open Tarnwick"_s, u"Start sharing"_s, u"—"_s, u"Quit Tarnwick"_s};
    QTest::newRow("not sharing, starting")
        << HostState::starting << QStringList{u"Sharing is off"_s,       u"—"_s, u"Open Tarnwick"_s,
                                              u"Starting… (disabled)"_s, u"—"_s, u"Quit Tarnwick"_s};
    QTest::newRow("sharing, no phone")
        << HostState::sharing
        << QStringList{u"Ready for your iPhone"_s, code, u"—"_s, u"Open Tarnwick"_s, u"Stop sharing"_s, u"—"_s,
                       u"Quit Tarnwick"_s};
    QTest::newRow("sharing, phone connected") << HostState::connected << QStringList{u"Connected to iPhone or iPad"_s,
                                                                                     code,
                                                                                     u"—"_s,
                                                                                     u"Open Tarnwick"_s,
                                                                                     u"Stop sharing"_s,
                                                                                     u"—"_s,
                                                                                     u"Quit Tarnwick"_s};
}

void TestTrayMenu::rowsFollowTheHost()
{
    QFETCH(HostState, state);
    QFETCH(QStringList, expected);
    Rig rig;
    TrayMenu tray(*rig.host, [] {});
    switch (state) {
    case HostState::notSharing: break;
    case HostState::starting: rig.host->startSharing(true); break;
    case HostState::sharing: rig.advertise(); break;
    case HostState::connected:
        rig.advertise();
        rig.connectPhone()->deliverState(ConnectionState::Kind::ready);
        break;
    }
    QCOMPARE(rows(tray.menu()), expected);
    // Only Quit has a keyboard equivalent.
    for (const QAction *row : tray.menu().actions())
        QCOMPARE(row->shortcut().isEmpty(), row->text() != u"Quit Tarnwick"_s);
    QCOMPARE(action(tray.menu(), u"Quit Tarnwick"_s)->shortcut(), QKeySequence(u"Ctrl+Q"_s));

    // Back to the start: the menu follows every change, not just the first.
    rig.host->stopSharing();
    settle();
    QCOMPARE(rows(tray.menu()).first(), u"Sharing is off"_s);
    QVERIFY(action(tray.menu(), u"Start sharing"_s));
}

void TestTrayMenu::startSharingOpensTheWindowFirst()
{
    Rig rig;
    TrayMenu tray(*rig.host, [] {});
    // A start that fails at once: the window opens all the same, to explain it.
    rig.events.screenCaptureAllowed = false;
    action(tray.menu(), u"Start sharing"_s)->trigger();
    QCOMPARE(rig.events.postEventRequests + rig.events.screenCaptureRequests, 1);
    settle();
    QCOMPARE(rig.windowsMade, 1);
    QCOMPARE(rig.broughtToFront, 1);

    rig.events.screenCaptureAllowed = true;
    action(tray.menu(), u"Start sharing"_s)->trigger();
    settle();
    QVERIFY(rig.host->isSharing() || !rig.listeners.isEmpty());
    action(tray.menu(), u"Open Tarnwick"_s)->trigger();
    settle();
    QCOMPARE(rig.broughtToFront, 3);
}

void TestTrayMenu::theTextRowsDoNothing()
{
    Rig rig;
    rig.advertise();
    TrayMenu tray(*rig.host, [] {});
    const QList<QAction *> actions = tray.menu().actions();
    for (QAction *row : {actions.at(0), actions.at(1)}) {
        QVERIFY(row->isEnabled());
        row->trigger();
    }
    settle();
    QVERIFY(rig.host->isSharing());
    QCOMPARE(rig.broughtToFront, 0);
}

void TestTrayMenu::quitStopsSharingBeforeQuitting()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectPhone();
    phone->deliverState(ConnectionState::Kind::ready);
    std::optional<bool> sharingAtQuit;
    TrayMenu tray(*rig.host, [&] { sharingAtQuit = rig.host->isSharing() || rig.host->isConnected(); });
    action(tray.menu(), u"Quit Tarnwick"_s)->trigger();
    QCOMPARE(sharingAtQuit, std::optional(false));
    QVERIFY(rig.listeners.last()->calls.contains(u"cancel"_s));
}

void TestTrayMenu::aPhoneNameIsShownAsItIs()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectPhone();
    phone->deliverState(ConnectionState::Kind::ready);
    const DesktopHello hello{
        .version = protocolVersion, .name = u"Tom & Jerry’s iPhone"_s, .width = 390, .height = 844};
    Rig::receive(*phone, PacketKind::hello, hello.encode().value());
    TrayMenu tray(*rig.host, [] {});
    // What the menu draws: "&&" is one ampersand, a lone "&" none.
    QCOMPARE(tray.menu().actions().first()->text(), u"Connected to Tom && Jerry’s iPhone"_s);
}

void TestTrayMenu::theIconIsMarkedWhileAPhoneIsConnected()
{
    Rig rig;
    const HostTray tray(*rig.host, [] {});
    const auto *icon = tray.findChild<QSystemTrayIcon *>();
    const auto drawn = [icon] { return icon->icon().pixmap(22).toImage(); };
    QCOMPARE(icon->toolTip(), u"Tarnwick"_s);
    const QImage idle = drawn();
    QVERIFY(!idle.isNull());

    rig.advertise();
    auto phone = rig.connectPhone();
    phone->deliverState(ConnectionState::Kind::ready);
    QVERIFY(drawn() != idle);
    rig.host->stopSharing();
    QCOMPARE(drawn(), idle);
}

QTEST_MAIN(TestTrayMenu)
#include "tst_traymenu.moc"
