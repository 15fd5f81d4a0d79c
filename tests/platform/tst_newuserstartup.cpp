// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SettingsPreferenceStore.h"
#include "Tarnwick/platform/linux/SystemLoginItem.h"
#include "Tarnwick/startup/HostStartupSettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;

// The startup settings on the real preference file and the real autostart entry, for a person
// whose configuration folder is still empty.
class NewUserStartupTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_home;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.emplace().isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path()));
    }

    void cleanup()
    {
        m_home.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    void firstLaunchRegistersAValidEntryOnce()
    {
        SettingsPreferenceStore defaults;
        SystemLoginItem loginItem;
        HostStartupSettings settings(defaults, loginItem);
        QVERIFY(settings.launchAtLogin());
        QVERIFY(settings.startSharingAutomatically());
        QCOMPARE(settings.loginItemState(), LoginItemState::notRegistered);

        settings.configureLoginItemIfNeeded();
        QVERIFY(settings.loginItemError().isEmpty());
        QCOMPARE(settings.loginItemState(), LoginItemState::enabled);
        QCOMPARE(SettingsPreferenceStore().objectBool(u"Pellomark.loginItemConfigured"_s), std::optional(true));

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(u"desktop-file-validate"_s, {SystemLoginItem::entryPath()});
        QVERIFY(validate.waitForFinished());
        const QByteArray verdict = validate.readAll();
        QVERIFY2(validate.exitCode() == 0 && verdict.isEmpty(), verdict.constData());

        // The person removes the entry; the next launch leaves their choice alone.
        QVERIFY(QFile::remove(SystemLoginItem::entryPath()));
        SettingsPreferenceStore nextDefaults;
        HostStartupSettings nextLaunch(nextDefaults, loginItem);
        nextLaunch.configureLoginItemIfNeeded();
        QVERIFY(!QFile::exists(SystemLoginItem::entryPath()));
        QCOMPARE(nextLaunch.loginItemState(), LoginItemState::notRegistered);
    }

    void turningLaunchAtLoginOffRemovesTheEntryAndIsRemembered()
    {
        {
            SettingsPreferenceStore defaults;
            SystemLoginItem loginItem;
            HostStartupSettings settings(defaults, loginItem);
            settings.configureLoginItemIfNeeded();
            settings.setLaunchAtLogin(false);
            QVERIFY(!QFile::exists(SystemLoginItem::entryPath()));
            QCOMPARE(settings.loginItemState(), LoginItemState::notRegistered);
        }
        SettingsPreferenceStore defaults;
        SystemLoginItem loginItem;
        const HostStartupSettings settings(defaults, loginItem);
        QVERIFY(!settings.launchAtLogin());
        QVERIFY(settings.startSharingAutomatically());
    }
};

QTEST_GUILESS_MAIN(NewUserStartupTest)
#include "tst_newuserstartup.moc"
