// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeLoginItem.h"
#include "FakePreferenceStore.h"

#include "Tarnwick/startup/HostStartupSettings.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using tarnwick::testing::FakeLoginItem;
using tarnwick::testing::FakePreferenceStore;
using Call = FakeLoginItem::Call;

namespace {

const QString launchAtLoginKey = u"Pellomark.launchAtLogin"_s;
const QString startSharingKey = u"Pellomark.startSharingAutomatically"_s;
const QString configuredKey = u"Pellomark.loginItemConfigured"_s;

} // namespace

class HostStartupSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newUserGetsBothChoicesAndOneRegistration()
    {
        FakePreferenceStore defaults;
        FakeLoginItem loginItem;
        HostStartupSettings settings(defaults, loginItem);
        QVERIFY(settings.launchAtLogin());
        QVERIFY(settings.startSharingAutomatically());
        QCOMPARE(settings.loginItemState(), LoginItemState::notRegistered);
        QVERIFY(settings.loginItemError().isEmpty());
        QCOMPARE(defaults.writeCount, 0);

        QSignalSpy stateChanges(&settings, &HostStartupSettings::loginItemStateChanged);
        QSignalSpy registered(&settings, &HostStartupSettings::registeredLoginItemAtLaunch);
        loginItem.scriptRegister({std::nullopt, loginItemStatus::requiresApproval});
        settings.configureLoginItemIfNeeded();
        QCOMPARE(loginItem.calls(), QList<Call>{Call::registerItem});
        QCOMPARE(defaults.values.value(configuredKey), QVariant(true));
        QCOMPARE(settings.loginItemState(), LoginItemState::requiresApproval);
        QCOMPARE(stateChanges.count(), 1);
        QCOMPARE(registered.count(), 1);

        // Configured: never again at launch, even once the person removed the item.
        loginItem.currentStatus = loginItemStatus::notRegistered;
        HostStartupSettings nextLaunch(defaults, loginItem);
        QSignalSpy registeredAgain(&nextLaunch, &HostStartupSettings::registeredLoginItemAtLaunch);
        nextLaunch.configureLoginItemIfNeeded();
        QCOMPARE(loginItem.calls().size(), 1);
        QCOMPARE(registeredAgain.count(), 0);
        QCOMPARE(nextLaunch.loginItemState(), LoginItemState::notRegistered);
    }

    void storedChoicesAreReadAndNonBoolsIgnored()
    {
        FakePreferenceStore defaults;
        defaults.values.insert(launchAtLoginKey, false);
        defaults.values.insert(startSharingKey, u"false"_s);
        FakeLoginItem loginItem;
        loginItem.currentStatus = loginItemStatus::enabled;
        const HostStartupSettings settings(defaults, loginItem);
        QVERIFY(!settings.launchAtLogin());
        QVERIFY(settings.startSharingAutomatically());
        QCOMPARE(settings.loginItemState(), LoginItemState::enabled);
    }

    void failedFirstRegistrationIsTriedAtTheNextLaunch()
    {
        FakePreferenceStore defaults;
        FakeLoginItem loginItem;
        {
            HostStartupSettings settings(defaults, loginItem);
            QSignalSpy registered(&settings, &HostStartupSettings::registeredLoginItemAtLaunch);
            loginItem.scriptRegister({u"the autostart folder is read-only"_s, loginItemStatus::notRegistered});
            settings.configureLoginItemIfNeeded();
            QCOMPARE(registered.count(), 0);
            QCOMPARE(settings.loginItemError(),
                     u"Couldn’t enable launch at login: the autostart folder is read-only"_s);
            QVERIFY(!defaults.values.contains(configuredKey));
            QVERIFY(settings.launchAtLogin());
        }
        HostStartupSettings settings(defaults, loginItem);
        QSignalSpy registered(&settings, &HostStartupSettings::registeredLoginItemAtLaunch);
        loginItem.scriptRegister({std::nullopt, loginItemStatus::enabled});
        settings.configureLoginItemIfNeeded();
        QCOMPARE(loginItem.calls(), (QList<Call>{Call::registerItem, Call::registerItem}));
        QCOMPARE(registered.count(), 1);
        QVERIFY(settings.loginItemError().isEmpty());
        QCOMPARE(defaults.values.value(configuredKey), QVariant(true));
        QCOMPARE(settings.loginItemState(), LoginItemState::enabled);
    }

    void firstLaunchWithoutRegistrationNeeded_data()
    {
        QTest::addColumn<bool>("launchAtLogin");
        QTest::addColumn<int>("status");

        QTest::newRow("already enabled") << true << loginItemStatus::enabled;
        QTest::newRow("waiting for approval") << true << loginItemStatus::requiresApproval;
        QTest::newRow("choice off, nothing is unregistered") << false << loginItemStatus::enabled;
        QTest::newRow("choice off, not registered") << false << loginItemStatus::notRegistered;
    }

    void firstLaunchWithoutRegistrationNeeded()
    {
        QFETCH(bool, launchAtLogin);
        QFETCH(int, status);

        FakePreferenceStore defaults;
        defaults.values.insert(launchAtLoginKey, launchAtLogin);
        FakeLoginItem loginItem;
        loginItem.currentStatus = status;
        HostStartupSettings settings(defaults, loginItem);
        QSignalSpy registered(&settings, &HostStartupSettings::registeredLoginItemAtLaunch);
        settings.configureLoginItemIfNeeded();
        QVERIFY(loginItem.calls().isEmpty());
        QCOMPARE(registered.count(), 0);
        QCOMPARE(defaults.values.value(configuredKey), QVariant(true));
        QCOMPARE(settings.loginItemState(), loginItemState(status));
    }

    void launchAtLoginChoosesTheCall_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<Call>>("call");
        QTest::addColumn<int>("statusAfter");

        const std::optional<Call> none;
        QTest::newRow("on while enabled") << true << loginItemStatus::enabled << none << loginItemStatus::enabled;
        QTest::newRow("on while waiting for approval")
            << true << loginItemStatus::requiresApproval << none << loginItemStatus::requiresApproval;
        QTest::newRow("on while not registered")
            << true << loginItemStatus::notRegistered << std::optional(Call::registerItem) << loginItemStatus::enabled;
        QTest::newRow("on while not found")
            << true << loginItemStatus::notFound << std::optional(Call::registerItem) << loginItemStatus::enabled;
        QTest::newRow("on with an unknown status")
            << true << 7 << std::optional(Call::registerItem) << loginItemStatus::enabled;
        QTest::newRow("off while enabled") << false << loginItemStatus::enabled << std::optional(Call::unregisterItem)
                                           << loginItemStatus::notRegistered;
        QTest::newRow("off while waiting for approval")
            << false << loginItemStatus::requiresApproval << std::optional(Call::unregisterItem)
            << loginItemStatus::notRegistered;
        QTest::newRow("off while not registered")
            << false << loginItemStatus::notRegistered << none << loginItemStatus::notRegistered;
        QTest::newRow("off while not found") << false << loginItemStatus::notFound << none << loginItemStatus::notFound;
        QTest::newRow("off with an unknown status") << false << -1 << none << -1;
    }

    void launchAtLoginChoosesTheCall()
    {
        QFETCH(bool, enabled);
        QFETCH(int, status);
        QFETCH(std::optional<Call>, call);
        QFETCH(int, statusAfter);

        FakePreferenceStore defaults;
        defaults.values.insert(launchAtLoginKey, !enabled);
        FakeLoginItem loginItem;
        loginItem.currentStatus = status;
        if (call == Call::registerItem)
            loginItem.scriptRegister({std::nullopt, statusAfter});
        if (call == Call::unregisterItem)
            loginItem.scriptUnregister({std::nullopt, statusAfter});
        HostStartupSettings settings(defaults, loginItem);
        QSignalSpy choiceChanges(&settings, &HostStartupSettings::launchAtLoginChanged);

        settings.setLaunchAtLogin(enabled);
        QCOMPARE(loginItem.calls(), call ? QList<Call>{*call} : QList<Call>{});
        QCOMPARE(settings.launchAtLogin(), enabled);
        QCOMPARE(choiceChanges.count(), 1);
        QCOMPARE(defaults.values.value(launchAtLoginKey), QVariant(enabled));
        QCOMPARE(defaults.values.value(configuredKey), QVariant(true));
        QCOMPARE(settings.loginItemState(), loginItemState(statusAfter));
        QVERIFY(settings.loginItemError().isEmpty());
    }

    void failedChangeKeepsTheChoice()
    {
        FakePreferenceStore defaults;
        FakeLoginItem loginItem;
        loginItem.currentStatus = loginItemStatus::enabled;
        HostStartupSettings settings(defaults, loginItem);
        QSignalSpy choiceChanges(&settings, &HostStartupSettings::launchAtLoginChanged);

        // The person removed the entry meanwhile, and the removal itself failed.
        loginItem.scriptUnregister({u"Permission denied"_s, loginItemStatus::notFound});
        settings.setLaunchAtLogin(false);
        QVERIFY(settings.launchAtLogin());
        QCOMPARE(choiceChanges.count(), 0);
        QCOMPARE(defaults.writeCount, 0);
        QCOMPARE(settings.loginItemError(), u"Couldn’t change launch at login: Permission denied"_s);
        QCOMPARE(settings.loginItemState(), LoginItemState::notFound);

        // The next attempt starts by clearing the error.
        loginItem.scriptRegister({std::nullopt, loginItemStatus::enabled});
        settings.setLaunchAtLogin(true);
        QVERIFY(settings.loginItemError().isEmpty());
        QCOMPARE(loginItem.calls(), (QList<Call>{Call::unregisterItem, Call::registerItem}));
        QCOMPARE(settings.loginItemState(), LoginItemState::enabled);
    }

    void failedRegisterKeepsTheChoiceOff()
    {
        FakePreferenceStore defaults;
        defaults.values.insert(launchAtLoginKey, false);
        FakeLoginItem loginItem;
        HostStartupSettings settings(defaults, loginItem);

        loginItem.scriptRegister({u"No space left on device"_s, loginItemStatus::notRegistered});
        settings.setLaunchAtLogin(true);
        QVERIFY(!settings.launchAtLogin());
        QCOMPARE(defaults.values.value(launchAtLoginKey), QVariant(false));
        QVERIFY(!defaults.values.contains(configuredKey));
        QCOMPARE(settings.loginItemError(), u"Couldn’t change launch at login: No space left on device"_s);
    }

    void automaticStartTouchesNothingElse()
    {
        FakePreferenceStore defaults;
        FakeLoginItem loginItem;
        HostStartupSettings settings(defaults, loginItem);
        loginItem.scriptRegister({u"Permission denied"_s, loginItemStatus::notRegistered});
        settings.configureLoginItemIfNeeded();
        QSignalSpy changes(&settings, &HostStartupSettings::startSharingAutomaticallyChanged);

        settings.setStartSharingAutomatically(false);
        QVERIFY(!settings.startSharingAutomatically());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(defaults.values.value(startSharingKey), QVariant(false));
        QCOMPARE(settings.loginItemError(), u"Couldn’t enable launch at login: Permission denied"_s);
        QCOMPARE(loginItem.calls(), QList<Call>{Call::registerItem});
    }

    void anUnkeptChoiceHoldsForThisRun()
    {
        FakePreferenceStore defaults;
        defaults.failingWrites = {
            {launchAtLoginKey, u"disk full"_s}, {startSharingKey, u"disk full"_s}, {configuredKey, u"disk full"_s}};
        FakeLoginItem loginItem;
        HostStartupSettings settings(defaults, loginItem);
        QSignalSpy notSaved(&settings, &HostStartupSettings::choiceNotSaved);

        // The first launch's mark is no choice of the person's.
        loginItem.scriptRegister({std::nullopt, loginItemStatus::enabled});
        settings.configureLoginItemIfNeeded();
        QCOMPARE(notSaved.count(), 0);

        // The login item has followed, so the toggle does too; one report covers both of its keys.
        loginItem.scriptUnregister({std::nullopt, loginItemStatus::notRegistered});
        settings.setLaunchAtLogin(false);
        QVERIFY(!settings.launchAtLogin());
        QCOMPARE(settings.loginItemState(), LoginItemState::notRegistered);
        settings.setStartSharingAutomatically(false);
        QVERIFY(!settings.startSharingAutomatically());
        QCOMPARE(notSaved, (QList<QVariantList>{{u"disk full"_s}, {u"disk full"_s}}));
    }

    void statusNumbersMapToStates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<LoginItemState>("state");

        QTest::newRow("0") << 0 << LoginItemState::notRegistered;
        QTest::newRow("1") << 1 << LoginItemState::enabled;
        QTest::newRow("2") << 2 << LoginItemState::requiresApproval;
        QTest::newRow("3") << 3 << LoginItemState::notFound;
        QTest::newRow("4") << 4 << LoginItemState::notRegistered;
        QTest::newRow("-1") << -1 << LoginItemState::notRegistered;
    }

    void statusNumbersMapToStates()
    {
        QFETCH(int, status);
        QFETCH(LoginItemState, state);

        FakePreferenceStore defaults;
        FakeLoginItem loginItem;
        loginItem.currentStatus = loginItemStatus::enabled;
        HostStartupSettings settings(defaults, loginItem);
        loginItem.currentStatus = status;
        settings.refreshLoginItemState();
        QCOMPARE(settings.loginItemState(), state);
        QCOMPARE(settings.property("loginItemState").value<LoginItemState>(), state);
    }
};

QTEST_GUILESS_MAIN(HostStartupSettingsTest)
#include "tst_hoststartupsettings.moc"
