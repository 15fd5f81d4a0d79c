// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/AdvertisingListener.h"
#include "tests/transport/FakeNetwork.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;

namespace {

// Records what it was asked; the test plays the daemon's answers through the handler.
class RecordingAdvertiser final : public ServiceAdvertiser {
public:
    explicit RecordingAdvertiser(QStringList &calls, RegisteredHandler &registered)
        : m_calls(calls), m_registered(registered)
    {
    }
    void setRegisteredHandler(RegisteredHandler handler) override
    {
        m_calls.append(handler ? u"setRegisteredHandler"_s : u"clearRegisteredHandler"_s);
        m_registered = std::move(handler);
    }
    void setFailedHandler(FailedHandler) override { qFatal("RecordingAdvertiser: nobody listens for failures"); }
    void advertise(const AdvertisedService &service) override
    {
        m_calls.append(u"advertise %1 %2 %3 %4=%5"_s.arg(service.name, service.type)
                           .arg(service.port)
                           .arg(service.txtRecord.value(0).first, service.txtRecord.value(0).second));
    }
    void withdraw() override { m_calls.append(u"withdraw"_s); }

private:
    QStringList &m_calls;
    RegisteredHandler &m_registered;
};

const AdvertisedService desk{.name = u"Desk"_s, .type = u"_pellomark._tcp"_s, .txtRecord = {{u"id"_s, u"ID"_s}}};

} // namespace

class TestAdvertisingListener : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void advertisesOnceListeningOnItsPort();
    void withdrawsWhenCancelled();
};

void TestAdvertisingListener::advertisesOnceListeningOnItsPort()
{
    auto probe = std::make_shared<FakeListenerProbe>();
    probe->port = 50123;
    QStringList advertiser;
    ServiceAdvertiser::RegisteredHandler registered;
    AdvertisingListener listener(std::make_unique<FakeNetworkListener>(probe),
                                 std::make_unique<RecordingAdvertiser>(advertiser, registered), desk);

    QList<ListenerState::Kind> states;
    QStringList names;
    listener.setStateHandler([&states](const ListenerState &state) { states.append(state.kind); });
    listener.setServiceRegistrationHandler([&names](const QString &name) { names.append(name); });
    listener.start();
    probe->deliverState(ListenerState::Kind::setup);
    QCOMPARE(advertiser, QStringList{u"setRegisteredHandler"_s}); // nothing advertised before listening

    probe->deliverState(ListenerState::Kind::ready);
    probe->deliverState(ListenerState::Kind::ready);
    QCOMPARE(advertiser, (QStringList{u"setRegisteredHandler"_s, u"advertise Desk _pellomark._tcp 50123 id=ID"_s}));
    QCOMPARE(states, (QList<ListenerState::Kind>{ListenerState::Kind::setup, ListenerState::Kind::ready,
                                                 ListenerState::Kind::ready}));

    registered(u"Desk (2)"_s);
    QCOMPARE(names, QStringList{u"Desk (2)"_s});
}

void TestAdvertisingListener::withdrawsWhenCancelled()
{
    auto probe = std::make_shared<FakeListenerProbe>();
    probe->port = 50123;
    QStringList advertiser;
    ServiceAdvertiser::RegisteredHandler registered;
    {
        AdvertisingListener listener(std::make_unique<FakeNetworkListener>(probe),
                                     std::make_unique<RecordingAdvertiser>(advertiser, registered), desk);
        listener.start();
        probe->deliverState(ListenerState::Kind::ready);
        listener.setServiceRegistrationHandler({});
        listener.cancel();
        QCOMPARE(advertiser.mid(1), (QStringList{u"clearRegisteredHandler"_s, u"withdraw"_s}));
        QCOMPARE(probe->calls.last(), u"cancel"_s);
    }
    QCOMPARE(advertiser.last(), u"withdraw"_s); // and again when let go, which is harmless
}

QTEST_GUILESS_MAIN(TestAdvertisingListener)
#include "tst_advertisinglistener.moc"
