// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/HostSentences.h"
#include "Tarnwick/ui/SymbolItem.h"
#include "Tarnwick/ui/WindowGeometry.h"
#include "tests/ui/WindowRig.h"

#include <QDir>
#include <QProcess>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TarnwickUiPlugin)

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;

namespace {

enum class HostState { notSharing, starting, sharing, connectedReady, connectedReceiving, connectedBlocked };

const QString phoneName = u"Ada’s iPhone"_s;
const QString code = storedCode;
const QString manualConnection = u"Manual connection: studio.local · Port 50123"_s;
const QString blockedWarning =
    u"Screen viewing works, but macOS is blocking pointer control. Allow Accessibility above, then reopen the host if it still shows Allow."_s;
const QString readyLine = u"Control ready — move a finger on the phone’s trackpad"_s;
const QString receivingLine = u"Receiving trackpad input from your device"_s;
const QString encrypted = u"Direct, encrypted connection"_s;
const QString enterCode = u"ENTER THIS CODE ON YOUR IPHONE"_s;
const QString qrName = u"Tarnwick pairing QR code"_s;
const QString note =
    u"Keep this code and QR private. Remembered devices can reconnect while sharing is on. Reset pairing to revoke their saved access."_s;

void enter(WindowRig &window, HostState state)
{
    Rig &rig = window.rig;
    switch (state) {
    case HostState::notSharing: return;
    case HostState::starting: rig.host->startSharing(true); return; // the display query not yet answered
    case HostState::sharing: rig.advertise(); return;
    case HostState::connectedReady: window.connect(phoneName); return;
    case HostState::connectedReceiving: {
        auto phone = window.connect(phoneName);
        Rig::receive(*phone, PacketKind::input,
                     RemoteInput{.action = RemoteInput::Action::move, .x = 1}.encode().value());
        return;
    }
    case HostState::connectedBlocked:
        window.connect(phoneName);
        rig.events.postEventAllowed = false;
        rig.host->refreshPermissions();
        return;
    }
}

QString symbolName(const QQuickItem *symbol)
{
    return QFileInfo(qobject_cast<const SymbolItem *>(symbol)->source().path()).completeBaseName();
}

// The whole column, not just what fits in the window, for a person to look at. `lastly` runs just
// before the picture is taken, once nothing is left for the main loop to do: a start's display
// query would otherwise be answered before the picture shows "Starting…".
QImage screenshot(WindowRig &window, const std::function<void()> &lastly = {})
{
    QQuickWindow &quick = window.window();
    const QSize kept = quick.size();
    // The column lays itself out when it is first drawn; only then is its height known.
    static_cast<void>(quick.grabWindow());
    quick.setMaximumSize(QSize(500, 4000));
    quick.resize(500, int(window.item("macView")->implicitHeight()));
    settle();
    if (lastly)
        lastly();
    QImage image = quick.grabWindow();
    quick.setMaximumSize(hostWindowMaximumSize);
    quick.resize(kept);
    return image;
}

} // namespace

class TestHostWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHeightFollowsTheScreen_data();
    void windowHeightFollowsTheScreen();
    void theWindowIsOneFixedWidth();
    void mainWindowFollowsTheHost_data();
    void mainWindowFollowsTheHost();
    void everyVisibleTextReachesAssistiveTechnology();
    void permissionStepsFollowTheFlags_data();
    void permissionStepsFollowTheFlags();
    void allowAsksOnlyWhatIsMissing();
    void openSettingsOpensThePanesAnchor();
    void startupStatusRow_data();
    void startupStatusRow();
    void aRefusedLaunchAtLoginLeavesTheSwitch();
    void qrRowNeedsALinkAndNoPhone_data();
    void qrRowNeedsALinkAndNoPhone();
    void anOutsideDecoderReadsTheQRCode();
    void resetConfirmation_data();
    void resetConfirmation();
    void theKeyboardReachesEveryControlInOrder();
    void theFirstCloseExplainsOnce();
    void withoutATrayTheWindowCarriesQuit();
    void activationRefreshesPermissionsAndLoginItem();
    void everyLaunchsTokenReachesTheWindowOnce();
    void screenshotsOfTheMainStates();
};

void TestHostWindow::windowHeightFollowsTheScreen_data()
{
    QTest::addColumn<std::optional<QRect>>("available");
    QTest::addColumn<int>("height");
    QTest::newRow("1000 high is capped at 760") << std::optional(QRect(0, 0, 1920, 1000)) << 760;
    QTest::newRow("800 high leaves 80") << std::optional(QRect(0, 25, 1280, 800)) << 720;
    QTest::newRow("450 high is raised to 400") << std::optional(QRect(0, 0, 800, 450)) << 400;
    QTest::newRow("840 high is exactly the cap") << std::optional(QRect(0, 0, 1440, 840)) << 760;
    QTest::newRow("no screen counts as 1440 × 900") << std::optional<QRect>() << 760;
}

void TestHostWindow::windowHeightFollowsTheScreen()
{
    QFETCH(std::optional<QRect>, available);
    QFETCH(int, height);
    QCOMPARE(hostWindowHeight(available), height);
}

void TestHostWindow::theWindowIsOneFixedWidth()
{
    WindowRig window;
    QQuickWindow &quick = window.window();
    QCOMPARE(quick.title(), u"Tarnwick"_s);
    QCOMPARE(quick.minimumSize(), QSize(500, 400));
    QCOMPARE(quick.maximumSize(), QSize(500, 1200));
    QCOMPARE(quick.width(), 500);
    QVERIFY(quick.isVisible());
}

void TestHostWindow::mainWindowFollowsTheHost_data()
{
    QTest::addColumn<HostState>("state");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("enabled");

    const QStringList connectedOnly{readyLine, receivingLine, blockedWarning, encrypted};
    QTest::newRow("not sharing, not starting")
        << HostState::notSharing << QStringList{u"TARNWICK"_s, hostStatus::initial}
        << (connectedOnly + QStringList{enterCode, code, note, manualConnection}) << u"Start sharing"_s
        << u"dot.radiowaves.left.and.right"_s << true;
    QTest::newRow("starting") << HostState::starting << QStringList{} << (connectedOnly + QStringList{enterCode})
                              << u"Starting…"_s << u"dot.radiowaves.left.and.right"_s << false;
    QTest::newRow("sharing, no phone") << HostState::sharing
                                       << QStringList{enterCode, qrName, code, note, manualConnection} << connectedOnly
                                       << u"Stop sharing"_s << u"stop.fill"_s << true;
    QTest::newRow("phone connected, input allowed, none yet")
        << HostState::connectedReady
        << QStringList{readyLine, encrypted, u"CONNECTED TO ADA’S IPHONE"_s, code, note, manualConnection}
        << QStringList{receivingLine, blockedWarning, enterCode, qrName} << u"Stop sharing"_s << u"stop.fill"_s << true;
    QTest::newRow("phone connected, input arriving")
        << HostState::connectedReceiving << QStringList{receivingLine, encrypted}
        << QStringList{readyLine, blockedWarning} << u"Stop sharing"_s << u"stop.fill"_s << true;
    QTest::newRow("phone connected, input blocked")
        << HostState::connectedBlocked << QStringList{blockedWarning, encrypted, u"CONNECTED TO ADA’S IPHONE"_s}
        << QStringList{readyLine, receivingLine, qrName} << u"Stop sharing"_s << u"stop.fill"_s << true;
}

void TestHostWindow::mainWindowFollowsTheHost()
{
    QFETCH(HostState, state);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(QString, title);
    QFETCH(QString, symbol);
    QFETCH(bool, enabled);

    WindowRig window;
    enter(window, state);
    const QStringList seen = window.seenNames();
    // Always there, whatever the host does.
    for (const QString &text :
         {u"MEET YOUR TARNWICK."_s, u"Your screen. Your devices."_s, u"You can stop sharing at any time."_s,
          u"Launch at login"_s, u"Keep your Mac awake and on the same Wi-Fi."_s, u"Reset pairing…"_s})
        QVERIFY2(seen.contains(text), qPrintable(text));
    for (const QString &text : shown)
        QVERIFY2(seen.contains(text), qPrintable(u"missing: "_s + text));
    for (const QString &text : hidden)
        QVERIFY2(!seen.contains(text), qPrintable(u"shown: "_s + text));

    QVERIFY(window.find(QAccessible::Button, title));
    const QQuickItem *face = window.item("startStopButton");
    QCOMPARE(face->isEnabled(), enabled);
    QCOMPARE(face->property("title").toString(), title);
    QCOMPARE(face->property("symbol").toString(), symbol);
    QCOMPARE(window.item("progress")->isVisible(), state == HostState::starting);
    QCOMPARE(window.item("statusDot")->property("color").value<QColor>().alphaF() > 0.9,
             window.rig.host->isConnected());
}

void TestHostWindow::everyVisibleTextReachesAssistiveTechnology()
{
    WindowRig window;
    window.connect(phoneName);
    const QStringList seen = window.seenNames();
    QStringList unnamed;
    const QList<QQuickItem *> items = window.window().findChildren<QQuickItem *>();
    for (const QQuickItem *item : items) {
        const QString text = item->property("text").toString();
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
        // Rich text carries its plain words as its name; every other text is named by itself.
        // A closed dialog's texts are in no window at all.
        if (isText && item->window() && item->isVisible() && !text.isEmpty() && !text.startsWith(u'<') &&
            !seen.contains(text))
            unnamed.append(text);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u" | "_s)));
    QVERIFY(window.find(QAccessible::Graphic, u"Tarnwick on a Mac and iPhone Zud"_s));
    QVERIFY(window.find(QAccessible::StaticText, u"Your pocket remote for Mac."_s));
}

void TestHostWindow::permissionStepsFollowTheFlags_data()
{
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("screen");
    QTest::newRow("neither granted") << false << false;
    QTest::newRow("screen recording only") << false << true;
    QTest::newRow("device control only") << true << false;
    QTest::newRow("both granted") << true << true;
}

void TestHostWindow::permissionStepsFollowTheFlags()
{
    QFETCH(bool, input);
    QFETCH(bool, screen);
    WindowRig window([&](Rig &rig) {
        rig.events.postEventAllowed = input;
        rig.events.screenCaptureAllowed = screen;
        rig.host = rig.makeHost();
    });
    const QStringList seen = window.seenNames();
    QVERIFY(seen.contains(u"1. Accessibility"_s));
    QVERIFY(seen.contains(u"Share your main display · enable this last"_s));
    QCOMPARE(symbolName(window.item("deviceControlStep")->findChild<QQuickItem *>(u"stateSymbol"_s)),
             input ? u"checkmark.circle.fill"_s : u"circle.dashed"_s);
    QCOMPARE(symbolName(window.item("screenRecordingStep")->findChild<QQuickItem *>(u"stateSymbol"_s)),
             screen ? u"checkmark.circle.fill"_s : u"circle.dashed"_s);
    QCOMPARE(seen.count(u"Allow"_s), int(!input) + int(!screen));
    QCOMPARE(bool(window.find(QAccessible::Button, u"Open 1. Accessibility settings"_s)), !input);
    QCOMPARE(bool(window.find(QAccessible::Button, u"Open 2. Screen Recording settings"_s)), !screen);
    // The help block follows device control alone.
    QCOMPARE(bool(window.find(QAccessible::Button, u"Show this app in Finder"_s)), !input);
}

void TestHostWindow::allowAsksOnlyWhatIsMissing()
{
    WindowRig window([](Rig &rig) {
        rig.events.postEventAllowed = false;
        rig.events.screenCaptureAllowed = false;
        rig.host = rig.makeHost();
    });
    QList<QAccessibleInterface *> allows;
    for (const SeenNode &node : window.seen()) {
        if (node.role == QAccessible::Button && node.name == u"Allow"_s)
            allows.append(node.node);
    }
    QCOMPARE(allows.size(), 2);
    allows.at(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window.rig.events.postEventRequests, 1);
    QCOMPARE(window.rig.events.screenCaptureRequests, 0);

    // Granted meanwhile: the step's row changes at the refresh that follows the click.
    window.rig.events.screenCaptureAllowed = true;
    allows.at(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window.rig.events.screenCaptureRequests, 1);
    QVERIFY(window.rig.host->screenPermission());
    QCOMPARE(window.seenNames().count(u"Allow"_s), 1);

    // The device-control request is skipped once its preflight says yes.
    window.rig.events.postEventAllowed = true;
    window.rig.host->allowDeviceControl();
    QCOMPARE(window.rig.events.postEventRequests, 1);
}

void TestHostWindow::openSettingsOpensThePanesAnchor()
{
    WindowRig window([](Rig &rig) {
        rig.events.postEventAllowed = false;
        rig.events.screenCaptureAllowed = false;
        rig.workspace.settingsLink = QUrl(u"settings://privacy"_s);
        rig.host = rig.makeHost();
    });
    QVERIFY(window.press(u"Open 1. Accessibility settings"_s));
    QVERIFY(window.press(u"Open 2. Screen Recording settings"_s));
    QCOMPARE(window.rig.workspace.opened, (QList<QUrl>{QUrl(u"settings://privacy?Privacy_Accessibility"_s),
                                                       QUrl(u"settings://privacy?Privacy_ScreenCapture"_s)}));
    QVERIFY(window.press(u"Show this app in Finder"_s));
    QCOMPARE(window.rig.workspace.revealed.size(), 1);
}

void TestHostWindow::startupStatusRow_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("launchAtLogin");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("link");

    const QString failure = u"Couldn’t change launch at login: The autostart folder is read-only"_s;
    QTest::newRow("an error wins, even with launch at login off") << failure << false << 0 << failure << true;
    QTest::newRow("enabled") << QString() << true << 1 << u"Enabled at login"_s << false;
    QTest::newRow("awaiting approval") << QString() << true << 2
                                       << u"macOS needs your approval to launch Tarnwick at login."_s << true;
    QTest::newRow("not found offers no link")
        << QString() << true << 3
        << u"macOS couldn’t register this copy. Move Tarnwick to Applications and enable launch at login again."_s
        << false;
    QTest::newRow("not registered") << QString() << true << 0 << u"Launch at login is currently disabled in macOS."_s
                                    << true;
    QTest::newRow("off and no error shows nothing") << QString() << false << 0 << QString() << false;
}

void TestHostWindow::startupStatusRow()
{
    QFETCH(QString, error);
    QFETCH(bool, launchAtLogin);
    QFETCH(int, status);
    QFETCH(QString, shown);
    QFETCH(bool, link);

    WindowRig window([&](Rig &rig) {
        rig.preferences.values.insert(u"Pellomark.launchAtLogin"_s, launchAtLogin);
        rig.loginItem.currentStatus = status;
        rig.host = rig.makeHost();
        if (!error.isEmpty()) {
            rig.loginItem.scriptRegister({.error = u"The autostart folder is read-only"_s, .statusAfter = status});
            rig.host->startup().setLaunchAtLogin(true);
        }
    });
    const QStringList seen = window.seenNames();
    const QStringList rows{
        u"Enabled at login"_s, u"macOS needs your approval to launch Tarnwick at login."_s,
        u"macOS couldn’t register this copy. Move Tarnwick to Applications and enable launch at login again."_s,
        u"Launch at login is currently disabled in macOS."_s};
    for (const QString &row : rows + QStringList{error})
        QCOMPARE(seen.contains(row), row == shown && !row.isEmpty());
    QCOMPARE(seen.contains(u"Open Login Items settings"_s), link);
    if (link) {
        QVERIFY(window.press(u"Open Login Items settings"_s));
        QCOMPARE(window.rig.loginItem.settingsOpened, 1);
    }
}

void TestHostWindow::aRefusedLaunchAtLoginLeavesTheSwitch()
{
    WindowRig window([](Rig &rig) { rig.loginItem.currentStatus = loginItemStatus::enabled; });
    window.rig.loginItem.scriptUnregister({.error = u"Permission denied"_s, .statusAfter = loginItemStatus::enabled});
    QQuickItem *toggle = window.item("launchAtLoginSwitch");
    QVERIFY(toggle->property("checked").toBool());
    QVERIFY(window.press(u"Launch at login"_s));
    QVERIFY(toggle->property("checked").toBool());
    QVERIFY(window.seenNames().contains(u"Couldn’t change launch at login: Permission denied"_s));

    // The other switch writes its setting at once.
    QVERIFY(window.press(u"Start sharing automatically"_s));
    QCOMPARE(window.rig.preferences.values.value(u"Pellomark.startSharingAutomatically"_s), QVariant(false));
    QVERIFY(!window.item("startSharingAutomaticallySwitch")->property("checked").toBool());
}

void TestHostWindow::qrRowNeedsALinkAndNoPhone_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("shown");
    QTest::newRow("sharing with a registered name") << true << false << true;
    QTest::newRow("no registered name, so no link") << false << false << false;
    QTest::newRow("a phone connected") << true << true << false;
}

void TestHostWindow::qrRowNeedsALinkAndNoPhone()
{
    QFETCH(bool, registered);
    QFETCH(bool, connected);
    QFETCH(bool, shown);
    WindowRig window;
    window.rig.start();
    window.rig.listener().deliverState(ListenerState::Kind::ready);
    if (registered)
        window.rig.listener().deliverServiceName(u"Studio (2)"_s);
    if (connected) {
        auto phone = window.rig.connectAndStream();
        settle();
    }
    QCOMPARE(window.item("qrRow")->isVisible(), shown);
    QCOMPARE(bool(window.find(QAccessible::Graphic, qrName)), shown);
    // The code, its note and the way to connect by hand stay in every case.
    QVERIFY(window.seenNames().contains(code));
    QVERIFY(window.seenNames().contains(manualConnection));
}

void TestHostWindow::anOutsideDecoderReadsTheQRCode()
{
    WindowRig window;
    window.rig.advertise();
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(u"qr-check.png"_s);
    QVERIFY(screenshot(window).save(file));
    QProcess zbar;
    zbar.start(u"zbarimg"_s, {u"--quiet"_s, u"--raw"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, file});
    QVERIFY(zbar.waitForFinished(20000));
    QCOMPARE(zbar.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), window.rig.host->pairingLink().value());
}

void TestHostWindow::resetConfirmation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("removals");
    QTest::newRow("reset pairing forgets the code once") << u"Reset pairing"_s << 1;
    QTest::newRow("cancel does nothing") << u"Cancel"_s << 0;
}

void TestHostWindow::resetConfirmation()
{
    QFETCH(QString, answer);
    QFETCH(int, removals);
    WindowRig window;
    window.rig.advertise();
    QVERIFY(window.press(u"Reset pairing…"_s));
    QVERIFY(window.item("macView")->property("confirmReset").toBool());
    const QStringList seen = window.seenNames();
    QVERIFY(seen.contains(u"Forget all paired devices?"_s));
    QVERIFY(seen.contains(u"Sharing will stop. Your devices will need the new code next time you start sharing."_s));
    QVERIFY(window.press(answer));
    QCOMPARE(window.rig.store.calls().count(FakeSecureStore::Call::remove), removals);
    QCOMPARE(window.rig.host->isSharing(), removals == 0);
    QVERIFY(!window.item("macView")->property("confirmReset").toBool());
    QVERIFY(!window.seenNames().contains(u"Forget all paired devices?"_s));
}

void TestHostWindow::theKeyboardReachesEveryControlInOrder()
{
    WindowRig window([](Rig &rig) {
        rig.events.postEventAllowed = false;
        rig.host = rig.makeHost();
    });
    window.rig.advertise();
    QQuickWindow &quick = window.window();
    quick.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&quick));
    const auto focused = [&] {
        const QQuickItem *item = quick.activeFocusItem();
        QAccessibleInterface *node =
            item ? QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(item)) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    };
    QStringList order;
    for (int step = 0; step < 12; ++step) {
        QTest::keyClick(&quick, Qt::Key_Tab);
        order.append(focused());
    }
    QCOMPARE(order.mid(0, 10),
             (QStringList{u"Allow"_s, u"Open 1. Accessibility settings"_s, u"Show this app in Finder"_s,
                          u"Launch at login"_s, u"Start sharing automatically"_s, u"Open Login Items settings"_s, code,
                          manualConnection, u"Stop sharing"_s, u"Reset pairing…"_s}));
    // The code is selected and copied from the keyboard.
    while (focused() != code)
        QTest::keyClick(&quick, Qt::Key_Tab);
    QTest::keyClick(&quick, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(quick.activeFocusItem()->property("selectedText").toString(), code);

    // Enter presses; Escape dismisses the confirmation without resetting.
    while (focused() != u"Reset pairing…"_s)
        QTest::keyClick(&quick, Qt::Key_Tab);
    QTest::keyClick(&quick, Qt::Key_Return);
    QVERIFY(window.seenNames().contains(u"Forget all paired devices?"_s));
    QTest::keyClick(&quick, Qt::Key_Escape);
    settle();
    QVERIFY(!window.seenNames().contains(u"Forget all paired devices?"_s));
    QVERIFY(window.rig.host->isSharing());
    QVERIFY(window.rig.store.calls().count(FakeSecureStore::Call::remove) == 0);

    while (focused() != u"Stop sharing"_s)
        QTest::keyClick(&quick, Qt::Key_Tab);
    QTest::keyClick(&quick, Qt::Key_Space);
    settle();
    QVERIFY(!window.rig.host->isSharing());
}

void TestHostWindow::theFirstCloseExplainsOnce()
{
    WindowRig window;
    window.rig.advertise();
    const QString explained = u"Brisquill.hasExplainedBackgroundHost"_s;
    const QString title = u"Tarnwick will keep running"_s;

    QVERIFY(!window.window().close());
    settle();
    QVERIFY(window.window().isVisible());
    QVERIFY(window.seenNames().contains(title));
    QVERIFY(window.seenNames().contains(
        u"Closing this window keeps the host running in the menu bar. Sharing stays on if enabled. Open Tarnwick again to return here, or choose Quit from its menu-bar icon to stop sharing and exit."_s));
    QVERIFY(window.press(u"Cancel"_s));
    QVERIFY(window.window().isVisible());
    QVERIFY(!window.rig.preferences.values.contains(explained));

    window.window().close();
    settle();
    QVERIFY(window.press(u"Keep running"_s));
    QCOMPARE(window.rig.preferences.values.value(explained), QVariant(true));
    QVERIFY(!window.window().isVisible());
    QVERIFY(window.rig.host->isSharing());

    // Hidden, not gone: the same window comes back, and later closes ask nothing.
    QQuickWindow *same = &window.window();
    window.controller->bringToFront();
    QCOMPARE(&window.window(), same);
    QVERIFY(window.window().isVisible());
    window.window().close();
    settle();
    QVERIFY(!window.window().isVisible());
    QVERIFY(!window.seenNames().contains(title));
}

void TestHostWindow::withoutATrayTheWindowCarriesQuit()
{
    WindowRig window;
    QVERIFY(!window.seenNames().contains(u"Quit Tarnwick"_s));
    window.tray.setAvailable(false);
    settle();
    window.window().close();
    settle();
    QVERIFY(window.seenNames().contains(
        u"Sharing goes on in the background. Open Tarnwick again to return to this window."_s));
    QVERIFY(window.press(u"Cancel"_s));

    window.rig.advertise();
    QVERIFY(window.press(u"Quit Tarnwick"_s));
    QVERIFY(!window.rig.host->isSharing());
    QCOMPARE(window.quits, 1);
}

void TestHostWindow::activationRefreshesPermissionsAndLoginItem()
{
    WindowRig window;
    window.rig.events.postEventAllowed = false;
    window.rig.loginItem.currentStatus = loginItemStatus::enabled;
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!window.rig.host->inputPermission());
    QCOMPARE(window.rig.host->startup().loginItemState(), LoginItemState::enabled);
}

void TestHostWindow::everyLaunchsTokenReachesTheWindowOnce()
{
    WindowRig window;
    QVERIFY(window.activation.tokens.isEmpty());
    window.activation.addPendingToken("launcher_TIME99");
    window.controller->bringToFront();
    window.controller->bringToFront();
    QCOMPARE(window.activation.tokens, QList<QByteArray>{"launcher_TIME99"});
    // Two launches whose requests came before the window could come forward for either.
    window.activation.tokens.clear();
    window.activation.addPendingToken("launcher_TIME100");
    window.activation.addPendingToken({});
    window.activation.addPendingToken("launcher_TIME101");
    window.controller->bringToFront();
    QCOMPARE(window.activation.tokens, (QList<QByteArray>{"launcher_TIME100", "launcher_TIME101"}));
}

void TestHostWindow::screenshotsOfTheMainStates()
{
    const QDir folder(QCoreApplication::applicationDirPath() + u"/screenshots"_s);
    QVERIFY(folder.mkpath(u"."_s));
    const auto save = [&](WindowRig &window, const QString &name, const std::function<void()> &lastly = {}) {
        QVERIFY2(screenshot(window, lastly).save(folder.filePath(name + u".png"_s)), qPrintable(name));
    };
    {
        WindowRig window;
        save(window, u"starting"_s, [&] { enter(window, HostState::starting); });
        QVERIFY(window.rig.host->isStarting());
    }
    const QList<std::pair<HostState, QString>> states{
        {HostState::notSharing, u"not-sharing"_s},
        {HostState::sharing, u"sharing"_s},
        {HostState::connectedReceiving, u"connected"_s},
        {HostState::connectedBlocked, u"connected-input-blocked"_s},
    };
    for (const auto &[state, name] : states) {
        WindowRig window;
        enter(window, state);
        save(window, name);
    }
    {
        WindowRig window([](Rig &rig) {
            rig.events.postEventAllowed = false;
            rig.events.screenCaptureAllowed = false;
            rig.host = rig.makeHost();
        });
        save(window, u"setup-incomplete"_s);
    }
    {
        WindowRig window([](Rig &rig) {
            rig.loginItem.scriptRegister({.error = u"The autostart folder is read-only"_s});
            rig.host->startup().configureLoginItemIfNeeded();
        });
        save(window, u"login-item-error"_s);
    }
}

QTEST_MAIN(TestHostWindow)
#include "tst_hostwindow.moc"
