// MacHost on the wlroots backends of headless sway (scripts/with-wayland sway), a TLS listener on
// loopback, and tarnwick-connect as the phone in a process of its own. wayland_input_log, a real
// fullscreen client, is the witness of what the phone's input does and changes the screen on demand.

#include "Tarnwick/host/HostSentences.h"
#include "Tarnwick/host/MacHost.h"
#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrEventServices.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreenCaptureService.h"
#include "Tarnwick/transport/QtNetworkListener.h"
#include "client/ClientTLS.h"
#include "tests/host/FakeHostServices.h"
#include "tests/pairing/FakeSecureStore.h"
#include "tests/startup/FakeLoginItem.h"
#include "tests/startup/FakePreferenceStore.h"
#include "tests/support/ManualClock.h"
#include "tests/transport/FakeNetwork.h"
#include "tests/wayland/InputLog.h"

#include <QImage>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int timeout = 15'000;
const QString code = u"ABCD-EFGH-JK23"_s;
const QString ready = hostStatus::readyForAnother;

// A host sharing the compositor's output, made as the program makes its backends: the input
// side before the session's connection is watched.
struct DesktopHost {
    std::shared_ptr<WaylandConnection> session = WaylandConnection::open({}).value();
    WlrEventServices events{session, 400ms};
    WlrScreenCaptureService screen{session};
    FakeSecureStore store{PairingStore::baseQuery(PairingStore::hostCodeAccount)};
    FakePreferenceStore preferences;
    FakeLoginItem loginItem;
    FakeSystemInformation system;
    FakeWorkspace workspace;
    ManualScheduler scheduler;
    ManualClock clock;
    int broughtToFront = 0;
    std::unique_ptr<MacHost> host;

    DesktopHost()
    {
        session->watch({});
        store.putItem('"' + code.toUtf8() + '"');
        system.name = u"Studio"_s;
        host = std::make_unique<MacHost>(HostServices{
            .events = events,
            .screenCapture = screen,
            .secureStore = store,
            .preferences = preferences,
            .loginItem = loginItem,
            .system = system,
            .workspace = workspace,
            .scheduler = scheduler,
            .clock = clock,
            .makeListener =
                [](const TLSParameters &parameters, const AdvertisedService &) {
                    return std::make_unique<QtNetworkListener>(parameters, QHostAddress::LocalHost);
                },
            .makeWindowController =
                [this](MacHost &, PreferenceStore &) {
                    return std::make_unique<FakeWindowController>(broughtToFront, false);
                },
        });
        host->startSharing(true);
    }
};

// tarnwick-connect, given the code on its standard input; stopped if the test leaves it running.
class Phone {
public:
    Phone(quint16 port, const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral(TARNWICK_CONNECT_PATH));
        m_process.setArguments(
            QStringList{u"--host"_s, u"127.0.0.1"_s, u"--port"_s, QString::number(port), u"--code"_s, u"-"_s} +
            arguments);
        m_process.start();
        m_process.write(code.toUtf8() + '\n');
        m_process.closeWriteChannel();
    }
    ~Phone()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }
    Phone(const Phone &) = delete;
    Phone &operator=(const Phone &) = delete;

    [[nodiscard]] bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    [[nodiscard]] bool endedWell() const
    {
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    [[nodiscard]] QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// A phone in the test's own hands: it says hello, keeps the host's hello and every frame, and
// acknowledges each frame at once.
class AcknowledgingPhone {
public:
    explicit AcknowledgingPhone(quint16 port)
    {
        client::configureClientTLS(m_socket, code);
        QObject::connect(&m_socket, &QSslSocket::encrypted, [this] {
            send(PacketKind::hello,
                 DesktopHello{.name = u"Test phone"_s, .width = 390, .height = 844}.encode().value());
        });
        QObject::connect(&m_socket, &QSslSocket::readyRead, [this] {
            const QList<Packet> packets = m_buffer.append(m_socket.readAll()).value();
            for (const Packet &packet : packets) {
                if (packet.kind == PacketKind::hello) {
                    hello = DesktopHello::decode(packet.payload);
                } else if (packet.kind == PacketKind::frame) {
                    frames.append(QImage::fromData(packet.payload, "JPEG"));
                    send(PacketKind::frameAcknowledgement, {});
                }
            }
        });
        m_socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
    }

    std::optional<DesktopHello> hello;
    QList<QImage> frames;

private:
    void send(PacketKind kind, const QByteArray &payload) { m_socket.write(encodePacket(kind, payload)); }

    QSslSocket m_socket;
    PacketBuffer m_buffer;
};

// Until no frame has come for half a second, which a capture that copied without waiting for
// damage never reaches.
bool settles(const QList<QImage> &frames)
{
    qsizetype seen = -1;
    return QTest::qWaitFor(
        [&] {
            if (std::exchange(seen, frames.size()) == frames.size()) {
                return true;
            }
            QTest::qWait(500);
            return false;
        },
        timeout);
}

} // namespace

class TestWlrootsDesktopSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void framesComeAtTheirSizeWhenTheScreenChanges();
    void inputReachesDesktopApplications_data();
    void inputReachesDesktopApplications();
    void typingTypesThePersonsLayout();
    // Last: it ends the compositor.
    void theCompositorStoppingEndsTheSession();
};

void TestWlrootsDesktopSession::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("TARNWICK_TEST_COMPOSITOR_PID"),
             "not inside scripts/with-wayland sway");
}

void TestWlrootsDesktopSession::framesComeAtTheirSizeWhenTheScreenChanges()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    AcknowledgingPhone phone(desktop.host->listenerPort());
    QTRY_VERIFY_WITH_TIMEOUT(!phone.frames.isEmpty(), timeout);
    QCOMPARE(desktop.host->status(), hostStatus::streaming);
    QVERIFY(phone.hello);
    QCOMPARE(phone.hello->width, 1920);
    QCOMPARE(phone.hello->height, 1080);

    // Acknowledged and still, the screen owes the phone nothing; a change brings a frame.
    QVERIFY(settles(phone.frames));
    const qsizetype still = phone.frames.size();
    QTest::qWait(600);
    QCOMPARE(phone.frames.size(), still);
    client.changeColour();
    QTRY_COMPARE_WITH_TIMEOUT(phone.frames.size(), still + 1, timeout);
    for (const QImage &frame : std::as_const(phone.frames)) {
        QCOMPARE(frame.size(), QSize(1440, 810));
    }
}

void TestWlrootsDesktopSession::inputReachesDesktopApplications_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("received");

    // The pointer starts at the output's centre, 960,540, where the host believes it is.
    QTest::newRow("move") << QStringList{u"move:100,50"_s} << QStringList{u"motion 1130 625"_s};
    QTest::newRow("move past the far corner") << QStringList{u"move:2000,2000"_s} << QStringList{u"motion 1919 1079"_s};
    QTest::newRow("left click") << QStringList{u"leftClick"_s}
                                << QStringList{u"button 272 pressed"_s, u"button 272 released"_s};
    QTest::newRow("right click") << QStringList{u"rightClick"_s}
                                 << QStringList{u"button 273 pressed"_s, u"button 273 released"_s};
    QTest::newRow("drag") << QStringList{u"buttonDown"_s, u"move:100,20"_s, u"buttonUp"_s}
                          << QStringList{u"button 272 pressed"_s, u"motion 1130 574"_s, u"button 272 released"_s};
    // 50 pixels make a wheel step; what is left over waits for the next scroll.
    QTest::newRow("scroll down") << QStringList{u"scroll:0,-60"_s, u"scroll:0,-40"_s}
                                 << QStringList{u"axis_discrete vertical 1"_s, u"axis vertical 15"_s,
                                                u"axis_discrete vertical 1"_s, u"axis vertical 15"_s};
    QTest::newRow("scroll left") << QStringList{u"scroll:75,0"_s}
                                 << QStringList{u"axis_discrete horizontal -1"_s, u"axis horizontal -15"_s};
    QTest::newRow("key with shift") << QStringList{u"key:0:shift"_s}
                                    << QStringList{u"key 42 pressed"_s, u"key 30 pressed"_s, u"text A"_s,
                                                   u"key 30 released"_s, u"key 42 released"_s};
    QTest::newRow("return") << QStringList{u"key:36"_s} << QStringList{u"key 28 pressed"_s, u"key 28 released"_s};
}

void TestWlrootsDesktopSession::inputReachesDesktopApplications()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, received);

    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    qputenv("XKB_DEFAULT_LAYOUT", "us");
    DesktopHost desktop;
    QVERIFY(client.waitForKeymap(u"English (US)"_s));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    // The compositor's pointer where the host believes it is, seen there by the client.
    // The client may have seen it enter there already, so it goes elsewhere first.
    desktop.events.post(MouseEvent{MouseEventType::mouseMoved, {10, 10}, MouseButton::left, std::nullopt});
    QTRY_VERIFY_WITH_TIMEOUT(client.lines().contains(u"motion 10 10"_s), timeout);
    client.clear();
    desktop.events.post(MouseEvent{MouseEventType::mouseMoved, {960, 540}, MouseButton::left, std::nullopt});
    QTRY_VERIFY_WITH_TIMEOUT(client.lines().contains(u"motion 960 540"_s), timeout);
    client.clear();

    QStringList arguments;
    for (const QString &input : inputs)
        arguments += {u"--input"_s, input};
    Phone phone(desktop.host->listenerPort(), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    QVERIFY2(phone.endedWell(), qPrintable(phone.errors()));
    QCOMPARE(desktop.host->receivedInputCount(), inputs.size());
    QTRY_COMPARE_WITH_TIMEOUT(client.input().join(u"; "_s), received.join(u"; "_s), timeout);
}

void TestWlrootsDesktopSession::typingTypesThePersonsLayout()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    // sway has no keyboard of its own here: the session's XKB defaults are the person's layout.
    qputenv("XKB_DEFAULT_LAYOUT", "de");
    DesktopHost desktop;
    QVERIFY(client.waitForKeymap(u"German"_s));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);

    // Mac key codes by position: Z, Y, ;, ', the ISO key; then shift 2 and right Option (AltGr) Q.
    Phone phone(desktop.host->listenerPort(),
                {u"--input"_s, u"key:6"_s, u"--input"_s, u"key:16"_s, u"--input"_s, u"key:41"_s, u"--input"_s,
                 u"key:39"_s, u"--input"_s, u"key:10"_s, u"--input"_s, u"key:19:shift"_s});
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    QVERIFY2(phone.endedWell(), qPrintable(phone.errors()));
    QTRY_COMPARE_WITH_TIMEOUT(client.input().filter(u"text "_s).join(QString()).remove(u"text "_s), u"yzöä<\""_s,
                              timeout);
}

void TestWlrootsDesktopSession::theCompositorStoppingEndsTheSession()
{
    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    Phone phone(desktop.host->listenerPort(), {});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.host->status(), hostStatus::streaming, timeout);

    QVERIFY(::kill(qEnvironmentVariable("TARNWICK_TEST_COMPOSITOR_PID").toInt(), SIGTERM) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->status().startsWith(sessionClose::captureStopped), timeout);
    const QString lost = u"The connection to the Wayland display “%1” was lost."_s.arg(desktop.session->displayName());
    QCOMPARE(desktop.host->status(), sessionClose::captureStopped + lost + ready);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
}

QTEST_GUILESS_MAIN(TestWlrootsDesktopSession)
#include "tst_wlrootsdesktopsession.moc"
