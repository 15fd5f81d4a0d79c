// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/HostFinder.h"
#include "tests/transport/FakeNetwork.h"

#include <QTest>

#include <memory>

using namespace tarnwick;
using namespace tarnwick::client;
using namespace tarnwick::testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString hostID = u"0A1B2C3D-0000-4000-8000-000000000001"_s;

// Records what it is asked and lets the test answer as the network would. Answering a browse
// that is not running fails the test.
class FakeServiceBrowser final : public ServiceBrowser {
public:
    void browse(const QString &type, Handlers handlers) override
    {
        calls.append(u"browse "_s + type);
        m_handlers = std::move(handlers);
    }

    void stop() override
    {
        calls.append(u"stop"_s);
        m_handlers = {};
    }

    // "NAME ADDRESS PORT [ID]"
    [[nodiscard]] bool find(const QString &sighting) const
    {
        const QStringList parts = sighting.split(u' ');
        QList<std::pair<QString, QString>> txt;
        if (parts.size() > 3)
            txt.append({u"id"_s, parts.at(3)});
        return deliver(m_handlers.found,
                       BrowsedService{parts.at(0), QHostAddress(parts.at(1)), quint16(parts.at(2).toUInt()), txt});
    }
    [[nodiscard]] bool sayAllForNow() const { return deliver(m_handlers.allForNow); }
    [[nodiscard]] bool fail(const QString &description) const { return deliver(m_handlers.failed, description); }

    QStringList calls;

private:
    template <typename Handler, typename... Arguments>
    [[nodiscard]] static bool deliver(const Handler &handler, const Arguments &...arguments)
    {
        if (!handler)
            return false;
        handler(arguments...);
        return true;
    }

    Handlers m_handlers;
};

// The finder's report in one line: "found NAME ADDRESS PORT", "notFound: MESSAGE", "browsingFailed: MESSAGE".
QString describe(const Result<FoundHost, HostSearchFailure> &result)
{
    if (result)
        return u"found %1 %2 %3"_s.arg(result.value().name, result.value().address.toString()).arg(result.value().port);
    const bool notFound = result.failure().kind == HostSearchFailure::Kind::notFound;
    return (notFound ? u"notFound: "_s : u"browsingFailed: "_s) + result.failure().message;
}

} // namespace

class TestHostFinder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searches_data();
    void searches();
    void handlerMayDestroyTheFinder();
    void destroyingTheFinderStopsTheBrowse();
};

void TestHostFinder::searches_data()
{
    QTest::addColumn<QStringList>("sightings");
    // What ends the search when no sighting did: "allForNow", "deadline" or "failed".
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");

    const QString notFound = u"notFound: No host with the pairing link’s identifier was found on the local network."_s;
    QTest::newRow("the one with the identifier, not the first one")
        << QStringList{u"Desk 127.0.0.1 47001 0A1B2C3D-0000-4000-8000-00000000FFFF"_s,
                       u"Desk#2 127.0.0.1 47002 "_s + hostID}
        << QString() << u"found Desk#2 127.0.0.1 47002"_s;
    QTest::newRow("IPv4 over an IPv6 address seen first")
        << QStringList{u"Desk ::1 47001 "_s + hostID, u"Desk 192.0.2.7 47001 "_s + hostID} << QString()
        << u"found Desk 192.0.2.7 47001"_s;
    QTest::newRow("IPv6 when the network has no IPv4 address for it")
        << QStringList{u"Desk ::1 47001 "_s + hostID} << u"allForNow"_s << u"found Desk ::1 47001"_s;
    QTest::newRow("IPv6 when the time is up")
        << QStringList{u"Desk ::1 47001 "_s + hostID} << u"deadline"_s << u"found Desk ::1 47001"_s;
    QTest::newRow("only other hosts") << QStringList{u"Desk 127.0.0.1 47001 SOMEONE-ELSE"_s, u"Bare 127.0.0.1 47002"_s}
                                      << u"allForNow"_s << notFound;
    QTest::newRow("identifier in lower case is another one")
        << QStringList{u"Desk 127.0.0.1 47001 "_s + hostID.toLower()} << u"allForNow"_s << notFound;
    QTest::newRow("network never settles") << QStringList{} << u"deadline"_s << notFound;
    QTest::newRow("no daemon")
        << QStringList{} << u"failed"_s
        << u"browsingFailed: Couldn’t search the local network for the host (Daemon not running)."_s;
}

void TestHostFinder::searches()
{
    QFETCH(QStringList, sightings);
    QFETCH(QString, end);
    QFETCH(QString, expected);

    FakeServiceBrowser browser;
    ManualScheduler scheduler;
    HostFinder finder(browser, scheduler);
    QStringList reports;
    finder.find(hostID, [&](const Result<FoundHost, HostSearchFailure> &result) { reports.append(describe(result)); });
    QCOMPARE(browser.calls, QStringList{u"browse _pellomark._tcp"_s});
    QCOMPARE(reports, QStringList{});

    for (const QString &sighting : sightings)
        QVERIFY2(browser.find(sighting), "the browse ended before this sighting");
    if (end == u"allForNow"_s) {
        QVERIFY(browser.sayAllForNow());
    } else if (end == u"failed"_s) {
        QVERIFY(browser.fail(u"Daemon not running"_s));
    } else if (end == u"deadline"_s) {
        scheduler.advance(HostFinder::searchTimeout - 1ms);
        QCOMPARE(reports, QStringList{});
        scheduler.advance(1ms);
    }
    QCOMPARE(reports, QStringList{expected});
    // Found or not, the browse is over and nothing more is due.
    QCOMPARE(browser.calls, (QStringList{u"browse _pellomark._tcp"_s, u"stop"_s}));
    QCOMPARE(scheduler.pendingCount(), 0);
}

void TestHostFinder::handlerMayDestroyTheFinder()
{
    FakeServiceBrowser browser;
    ManualScheduler scheduler;
    auto finder = std::make_unique<HostFinder>(browser, scheduler);
    int reports = 0;
    finder->find(hostID, [&](const Result<FoundHost, HostSearchFailure> &) {
        ++reports;
        finder.reset();
    });
    QVERIFY(browser.find(u"Desk 127.0.0.1 47001 "_s + hostID));
    QVERIFY(!finder);
    QCOMPARE(reports, 1);
    QCOMPARE(browser.calls, (QStringList{u"browse _pellomark._tcp"_s, u"stop"_s}));
}

void TestHostFinder::destroyingTheFinderStopsTheBrowse()
{
    FakeServiceBrowser browser;
    ManualScheduler scheduler;
    auto finder = std::make_unique<HostFinder>(browser, scheduler);
    finder->find(hostID, [](const Result<FoundHost, HostSearchFailure> &) { QFAIL("no report after destruction"); });
    finder.reset();
    QCOMPARE(browser.calls, (QStringList{u"browse _pellomark._tcp"_s, u"stop"_s}));
    scheduler.advance(HostFinder::searchTimeout);
}

QTEST_GUILESS_MAIN(TestHostFinder)
#include "tst_hostfinder.moc"
