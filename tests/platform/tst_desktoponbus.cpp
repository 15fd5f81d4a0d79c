// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiServerWatch.h"
#include "Tarnwick/platform/linux/LinuxSystemInformation.h"
#include "Tarnwick/platform/linux/LinuxWorkspace.h"
#include "tests/platform/AvahiDaemon.h"
#include "tests/platform/UrlRecorder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <chrono>
#include <csignal>

using namespace Qt::StringLiterals;

namespace tarnwick {

// systemd's host name service, reduced to the three names.
class FakeHostnameService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname MEMBER pretty)
    Q_PROPERTY(QString StaticHostname MEMBER staticName)
    Q_PROPERTY(QString Hostname MEMBER transient)

public:
    QString pretty;
    QString staticName;
    QString transient;

    void setNames(const QStringList &names)
    {
        pretty = names.value(0);
        staticName = names.value(1);
        transient = names.value(2);
    }
};

// A file manager that only records what it was asked to show.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

    Q_INVOKABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

// On a private bus without Avahi at first; the services that answer are this test's fakes, on a
// connection of their own.
class TestDesktopOnBus : public QObject {
    Q_OBJECT

    QDBusConnection m_fakes = QDBusConnection(QString());
    FakeHostnameService m_hostname;

    void registerHostnameService();
    void unregisterHostnameService();

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { unregisterHostnameService(); }
    void computerNameFromTheHostNameService_data();
    void computerNameFromTheHostNameService();
    void computerNameChangeIsNoticed();
    void networkHostNameFollowsAvahi();
    void stuckAvahiHoldsUpTheNamesOnlyUntilTheTimeout();
    void revealingAFileAsksTheFileManager();
};

namespace {

QString kernelNetworkHostName()
{
    const QString kernelName = QSysInfo::machineHostName();
    return kernelName.contains(u'.') ? kernelName : kernelName + ".local"_L1;
}

// Waits for the first reading of both names to end.
[[nodiscard]] bool namesBecomeKnown(SystemInformation &system)
{
    bool known = false;
    system.whenNamesKnown([&] { known = true; });
    return QTest::qWaitFor([&] { return known; });
}

} // namespace

void TestDesktopOnBus::initTestCase()
{
    QVERIFY(AvahiDaemon::isolated());
    m_fakes = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fakes"_s);
    QVERIFY(m_fakes.isConnected());
}

void TestDesktopOnBus::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"fakes"_s);
}

void TestDesktopOnBus::registerHostnameService()
{
    QVERIFY(m_fakes.registerObject(u"/org/freedesktop/hostname1"_s, &m_hostname, QDBusConnection::ExportAllProperties));
    QVERIFY(m_fakes.registerService(u"org.freedesktop.hostname1"_s));
}

void TestDesktopOnBus::unregisterHostnameService()
{
    m_fakes.unregisterService(u"org.freedesktop.hostname1"_s);
    m_fakes.unregisterObject(u"/org/freedesktop/hostname1"_s);
}

void TestDesktopOnBus::computerNameFromTheHostNameService_data()
{
    QTest::addColumn<QStringList>("names"); // pretty, static, transient
    QTest::addColumn<QString>("expected");
    QTest::newRow("pretty name first") << QStringList{u"Ada’s Desk"_s, u"ada-desk"_s, u"dhcp-7"_s} << u"Ada’s Desk"_s;
    QTest::newRow("blank pretty name gives the static one")
        << QStringList{u"  "_s, u"ada-desk"_s, u"dhcp-7"_s} << u"ada-desk"_s;
    QTest::newRow("transient name last") << QStringList{QString(), QString(), u"dhcp-7"_s} << u"dhcp-7"_s;
    QTest::newRow("no name at all gives the kernel's")
        << QStringList{QString(), QString(), QString()} << QSysInfo::machineHostName();
}

void TestDesktopOnBus::computerNameFromTheHostNameService()
{
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    m_hostname.setNames(names);
    registerHostnameService();
    LinuxSystemInformation system;
    // Until the service answers, the kernel's name stands in.
    QCOMPARE(system.computerName(), std::optional(QSysInfo::machineHostName()));
    QVERIFY(namesBecomeKnown(system));
    QCOMPARE(system.computerName(), std::optional(expected));
}

void TestDesktopOnBus::computerNameChangeIsNoticed()
{
    m_hostname.setNames({u"Ada’s Desk"_s, u"ada-desk"_s, u"dhcp-7"_s});
    registerHostnameService();
    LinuxSystemInformation system;
    int changes = 0;
    system.setNamesChangedHandler([&] { ++changes; });
    QVERIFY(namesBecomeKnown(system));
    QCOMPARE(system.computerName(), std::optional(u"Ada’s Desk"_s));
    changes = 0;

    m_hostname.setNames({u"Bea’s Desk"_s, u"bea-desk"_s, u"dhcp-7"_s});
    QDBusMessage changed = QDBusMessage::createSignal(u"/org/freedesktop/hostname1"_s,
                                                      u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    changed << u"org.freedesktop.hostname1"_s << QVariantMap{{u"PrettyHostname"_s, u"Bea’s Desk"_s}} << QStringList();
    QVERIFY(m_fakes.send(changed));
    QTRY_COMPARE(system.computerName(), std::optional(u"Bea’s Desk"_s));
    QCOMPARE(changes, 1);
    QCOMPARE(system.networkHostName(), kernelNetworkHostName());
}

void TestDesktopOnBus::networkHostNameFollowsAvahi()
{
    LinuxSystemInformation system;
    int changes = 0;
    system.setNamesChangedHandler([&] { ++changes; });
    QVERIFY(namesBecomeKnown(system));
    QCOMPARE(system.networkHostName(), kernelNetworkHostName());
    QCOMPARE(changes, 0);

    AvahiDaemon daemon("tarnwick-probe");
    daemon.start();
    QTRY_COMPARE_WITH_TIMEOUT(system.networkHostName(), u"tarnwick-probe.local"_s, 10'000);
    QCOMPARE(changes, 1);

    // Renaming takes the daemon through REGISTERING back to RUNNING.
    QDBusMessage rename = avahiServer::call(u"SetHostName"_s);
    rename << u"tarnwick-renamed"_s;
    const QDBusMessage renamed = QDBusConnection::systemBus().call(rename);
    QVERIFY2(renamed.type() == QDBusMessage::ReplyMessage, qPrintable(renamed.errorMessage()));
    QTRY_COMPARE_WITH_TIMEOUT(system.networkHostName(), u"tarnwick-renamed.local"_s, 10'000);
    QCOMPARE(changes, 2);

    daemon.stop();
    QTRY_COMPARE(system.networkHostName(), kernelNetworkHostName());
    QCOMPARE(changes, 3);
}

void TestDesktopOnBus::stuckAvahiHoldsUpTheNamesOnlyUntilTheTimeout()
{
    AvahiDaemon daemon("tarnwick-stuck");
    daemon.start();
    LinuxSystemInformation running;
    QTRY_COMPARE_WITH_TIMEOUT(running.networkHostName(), u"tarnwick-stuck.local"_s, 10'000);

    daemon.signal(SIGSTOP);
    LinuxSystemInformation system(std::chrono::milliseconds(200));
    QVERIFY(namesBecomeKnown(system));
    QCOMPARE(system.networkHostName(), kernelNetworkHostName());
    daemon.signal(SIGCONT);
}

void TestDesktopOnBus::revealingAFileAsksTheFileManager()
{
    UrlRecorder files(u"file"_s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tarnwick"_s);
    LinuxWorkspace workspace;

    // No file manager on the bus yet: the folder opens instead.
    workspace.revealFile(path);
    QTRY_COMPARE(files.opened, QList{QUrl::fromLocalFile(dir.path())});

    FakeFileManager fileManager;
    QVERIFY(
        m_fakes.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager, QDBusConnection::ExportAllInvokables));
    QVERIFY(m_fakes.registerService(u"org.freedesktop.FileManager1"_s));
    workspace.revealFile(path);
    QTRY_COMPARE(fileManager.shown, QList<QStringList>{{QUrl::fromLocalFile(path).toString()}});
    QCOMPARE(files.opened.size(), 1);
    m_fakes.unregisterService(u"org.freedesktop.FileManager1"_s);
    m_fakes.unregisterObject(u"/org/freedesktop/FileManager1"_s);
}

} // namespace tarnwick

int main(int argc, char **argv)
{
    // The wrapper starts one private bus; it stands in for the session bus too.
    qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("DBUS_SYSTEM_BUS_ADDRESS"));
    const QCoreApplication application(argc, argv);
    tarnwick::TestDesktopOnBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktoponbus.moc"
