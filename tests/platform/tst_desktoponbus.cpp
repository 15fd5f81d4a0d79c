#include "Tarnwick/platform/linux/LinuxSystemInformation.h"
#include "Tarnwick/platform/linux/LinuxWorkspace.h"
#include "tests/platform/AvahiDaemon.h"
#include "tests/platform/UrlRecorder.h"

#include <QDBusConnection>
#include <QMutex>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace tarnwick {

// systemd's host name service, reduced to the three names.
class FakeHostnameService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)
    Q_PROPERTY(QString StaticHostname READ staticHostname)
    Q_PROPERTY(QString Hostname READ hostname)

public:
    void setNames(const QString &pretty, const QString &staticName, const QString &transient)
    {
        const QMutexLocker lock(&m_mutex);
        m_names = {pretty, staticName, transient};
    }
    QString prettyHostname() const { return name(0); }
    QString staticHostname() const { return name(1); }
    QString hostname() const { return name(2); }

private:
    QString name(int index) const
    {
        const QMutexLocker lock(&m_mutex);
        return m_names.value(index);
    }
    mutable QMutex m_mutex;
    QStringList m_names;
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
    QThread m_hostnameThread;
    FakeHostnameService *m_hostname = nullptr;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void computerNameFromTheHostNameService_data();
    void computerNameFromTheHostNameService();
    void networkHostNameIsAvahisOnceItRuns();
    void revealingAFileAsksTheFileManager();
};

void TestDesktopOnBus::initTestCase()
{
    QVERIFY(AvahiDaemon::isolated());
    m_fakes = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fakes"_s);
    QVERIFY(m_fakes.isConnected());
    // The host name is read with a blocking call, so its service answers from another thread.
    m_hostname = new FakeHostnameService;
    m_hostname->moveToThread(&m_hostnameThread);
    m_hostnameThread.start();
}

void TestDesktopOnBus::cleanupTestCase()
{
    m_fakes.unregisterObject(u"/org/freedesktop/hostname1"_s);
    m_hostnameThread.quit();
    m_hostnameThread.wait();
    delete m_hostname;
    QDBusConnection::disconnectFromBus(u"fakes"_s);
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
    LinuxSystemInformation system;
    // Before the service exists the kernel's name stands in.
    QCOMPARE(system.computerName(), std::optional(QSysInfo::machineHostName()));

    m_hostname->setNames(names.at(0), names.at(1), names.at(2));
    QVERIFY(m_fakes.registerObject(u"/org/freedesktop/hostname1"_s, m_hostname, QDBusConnection::ExportAllProperties));
    QVERIFY(m_fakes.registerService(u"org.freedesktop.hostname1"_s));
    const auto name = system.computerName();
    QVERIFY(m_fakes.unregisterService(u"org.freedesktop.hostname1"_s));
    m_fakes.unregisterObject(u"/org/freedesktop/hostname1"_s);
    QCOMPARE(name, std::optional(expected));
}

void TestDesktopOnBus::networkHostNameIsAvahisOnceItRuns()
{
    LinuxSystemInformation system;
    const QString kernelName = QSysInfo::machineHostName();
    QCOMPARE(system.networkHostName(), kernelName.contains(u'.') ? kernelName : kernelName + ".local"_L1);

    AvahiDaemon daemon("tarnwick-probe");
    daemon.start();
    QTRY_COMPARE_WITH_TIMEOUT(system.networkHostName(), u"tarnwick-probe.local"_s, 10'000);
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
