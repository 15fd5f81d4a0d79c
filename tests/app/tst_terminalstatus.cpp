// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/app/TerminalStatus.h"
#include "tests/host/HostRig.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;

namespace {

const QString loginItemLine =
    u"Tarnwick will open when you log in. Turn this off in its window, under Launch at login."_s;

// A terminal in memory: what TerminalStatus wrote to it, line by line.
class Terminal {
public:
    Terminal() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~Terminal()
    {
        std::fclose(m_file);
        std::free(m_buffer); // NOLINT(cppcoreguidelines-no-malloc)
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    [[nodiscard]] std::FILE *file() const { return m_file; }

    [[nodiscard]] QStringList lines() const
    {
        std::fflush(m_file);
        return QString::fromUtf8(m_buffer, qsizetype(m_size)).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    char *m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE *m_file;
};

QStringList pairingLines(const QStringList &lines)
{
    QStringList pairing;
    for (const QString &line : lines) {
        if (line.startsWith(u"Pairing "_s))
            pairing.append(line);
    }
    return pairing;
}

enum class Stop { byThePerson, atQuit, byAFailedListener };

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestTerminalStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsThePairingOnceItHolds()
    {
        Rig rig;
        const Terminal terminal;
        const TerminalStatus status(*rig.host, terminal.file());
        rig.advertise();
        settle();

        const QStringList lines = terminal.lines();
        QCOMPARE(lines.first(), hostStatus::initial);
        QVERIFY2(lines.contains(readySentence), qPrintable(lines.join(u'\n')));
        QCOMPARE(pairingLines(lines), (QStringList{u"Pairing code: "_s + storedCode + u" · Port 50123"_s,
                                                   u"Pairing link: "_s + rig.host->pairingLink().value()}));
    }

    void stoppingPrintsNoPairing_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::newRow("the person stops sharing") << Stop::byThePerson;
        QTest::newRow("quit: the main loop has ended") << Stop::atQuit;
        QTest::newRow("the listener fails") << Stop::byAFailedListener;
    }

    // Sharing stops one part at a time: the link goes first, then the port, and only then the
    // code and the sharing flag.
    void stoppingPrintsNoPairing()
    {
        QFETCH(Stop, stop);

        Rig rig;
        const Terminal terminal;
        const TerminalStatus status(*rig.host, terminal.file());
        rig.advertise();
        settle();
        const qsizetype printedWhileSharing = terminal.lines().size();

        switch (stop) {
        case Stop::byThePerson: rig.host->stopSharing(); break;
        case Stop::atQuit: rig.host->applicationWillTerminate(); break;
        case Stop::byAFailedListener:
            rig.listener().deliverState(ListenerState::Kind::failed, NetworkError{u"Address already in use"_s});
            break;
        }
        if (stop != Stop::atQuit)
            settle();

        const QStringList afterStop = terminal.lines().sliced(printedWhileSharing);
        QVERIFY2(pairingLines(afterStop).isEmpty(), qPrintable(afterStop.join(u'\n')));
        QVERIFY(!afterStop.isEmpty());
        QCOMPARE(afterStop.last(), rig.host->status());
    }

    void saysOnceThatTheLoginItemWasRegistered_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("launchAtLogin");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QString>>("registerError");
        QTest::addColumn<int>("told");

        const std::optional<QString> none;
        QTest::newRow("first launch registers") << false << true << loginItemStatus::notRegistered << none << 1;
        QTest::newRow("first launch finds it removed") << false << true << loginItemStatus::notFound << none << 1;
        QTest::newRow("registering fails") << false << true << loginItemStatus::notRegistered
                                           << std::optional(u"the autostart folder is read-only"_s) << 0;
        QTest::newRow("already there") << false << true << loginItemStatus::enabled << none << 0;
        QTest::newRow("launch at login off") << false << false << loginItemStatus::notRegistered << none << 0;
        QTest::newRow("a later launch") << true << true << loginItemStatus::notRegistered << none << 0;
    }

    void saysOnceThatTheLoginItemWasRegistered()
    {
        QFETCH(bool, configured);
        QFETCH(bool, launchAtLogin);
        QFETCH(int, status);
        QFETCH(std::optional<QString>, registerError);
        QFETCH(int, told);

        Rig rig;
        if (configured)
            rig.preferences.values.insert(u"Pellomark.loginItemConfigured"_s, true);
        rig.preferences.values.insert(u"Pellomark.launchAtLogin"_s, launchAtLogin);
        rig.loginItem.currentStatus = status;
        rig.loginItem.scriptRegister({registerError, registerError ? status : loginItemStatus::enabled});
        rig.host = rig.makeHost();
        const Terminal terminal;
        const TerminalStatus terminalStatus(*rig.host, terminal.file());

        // Reported twice, handled once, as a launch is.
        rig.host->applicationDidFinishLaunching(false);
        rig.host->applicationDidFinishLaunching(false);
        settle();
        QCOMPARE(terminal.lines().count(loginItemLine), told);
    }
};

QTEST_GUILESS_MAIN(TestTerminalStatus)
#include "tst_terminalstatus.moc"
