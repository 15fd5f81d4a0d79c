// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/LinuxSystemInformation.h"
#include "Tarnwick/platform/linux/LinuxWorkspace.h"
#include "tests/platform/UrlRecorder.h"

#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace tarnwick {

// Both bus addresses lead nowhere, as on a desktop without D-Bus: every answer falls back.
class TestDesktopWithoutBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void namesFallBackToTheKernelHostName();
    void systemVersionIsNoMacRelease();
    void revealingAFileOpensItsFolder();
    void linksGoToTheDesktopHandlerOfTheirScheme();
};

void TestDesktopWithoutBus::initTestCase()
{
    QVERIFY(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS").contains("no-system-bus"_L1));
    QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains("no-session-bus"_L1));
    QVERIFY(!QSysInfo::machineHostName().isEmpty());
}

void TestDesktopWithoutBus::namesFallBackToTheKernelHostName()
{
    LinuxSystemInformation system;
    int known = 0;
    system.whenNamesKnown([&] { ++known; });
    QCOMPARE(known, 0);
    QTRY_COMPARE(known, 1);
    const QString kernelName = QSysInfo::machineHostName();
    QCOMPARE(system.computerName(), std::optional(kernelName));
    QCOMPARE(system.networkHostName(), kernelName.contains(u'.') ? kernelName : kernelName + ".local"_L1);

    // Known already: still told from the main loop.
    system.whenNamesKnown([&] { ++known; });
    QCOMPARE(known, 1);
    QTRY_COMPARE(known, 2);
}

void TestDesktopWithoutBus::systemVersionIsNoMacRelease()
{
    QVERIFY(LinuxSystemInformation().systemVersion().isNull());
}

void TestDesktopWithoutBus::revealingAFileOpensItsFolder()
{
    UrlRecorder files(u"file"_s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tarnwick"_s);
    LinuxWorkspace workspace;
    workspace.revealFile(path);
    QTRY_COMPARE(files.opened, QList{QUrl::fromLocalFile(dir.path())});
}

void TestDesktopWithoutBus::linksGoToTheDesktopHandlerOfTheirScheme()
{
    UrlRecorder settings(u"x-settings"_s);
    LinuxWorkspace workspace;
    QVERIFY(workspace.openLink(QUrl(u"x-settings:privacy?anchor=Privacy_ScreenCapture"_s)));
    QCOMPARE(settings.opened, QList{QUrl(u"x-settings:privacy?anchor=Privacy_ScreenCapture"_s)});
}

} // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::TestDesktopWithoutBus)
#include "tst_desktopwithoutbus.moc"
