// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SettingsPreferenceStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

// Empty when the value was kept; otherwise the store's description, so a failing case says why.
QString failureOf(const std::optional<PreferenceWriteError> &failure)
{
    return failure ? failure->description : QString();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every case works in its own temporary configuration folder, never the person's.
class SettingsPreferenceStoreTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_folder;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_folder.emplace().isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder->path()));
    }

    void cleanup() { qunsetenv("XDG_CONFIG_HOME"); }

    void writesUnderTheConfigurationFolderWithKeysAsWritten()
    {
        const QString path = m_folder->path() + "/org.tarnwick.Tarnwick/preferences.conf"_L1;
        QCOMPARE(SettingsPreferenceStore::userFilePath(), path);
        {
            SettingsPreferenceStore store;
            QCOMPARE(failureOf(store.setBool(u"Pellomark.launchAtLogin"_s, false)), QString());
            QCOMPARE(failureOf(store.setString(u"Pellomark.hostID"_s, u"0F3A2C1E-9B7D-4E55-8A21-6C4B9D0E7F12"_s)),
                     QString());
            // Written before the store goes away: another reader sees it at once.
            const QByteArray text = contents(path);
            QVERIFY2(text.contains("\nPellomark.launchAtLogin=false\n"), text.constData());
            QVERIFY2(text.contains("\nPellomark.hostID=0F3A2C1E-9B7D-4E55-8A21-6C4B9D0E7F12\n"), text.constData());
        }
        const SettingsPreferenceStore reopened;
        QCOMPARE(reopened.objectBool(u"Pellomark.launchAtLogin"_s), std::optional(false));
        QCOMPARE(reopened.string(u"Pellomark.hostID"_s), std::optional(u"0F3A2C1E-9B7D-4E55-8A21-6C4B9D0E7F12"_s));
        QCOMPARE(reopened.string(u"Pellomark.missing"_s), std::optional<QString>());
    }

    void boolReads_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<bool>>("objectBool");
        QTest::addColumn<bool>("plainBool");

        QTest::newRow("true") << QByteArray("Pellomark.loginItemConfigured=true") << std::optional(true) << true;
        QTest::newRow("false") << QByteArray("Pellomark.loginItemConfigured=false") << std::optional(false) << false;
        QTest::newRow("missing") << QByteArray() << std::optional<bool>() << false;
        QTest::newRow("a number") << QByteArray("Pellomark.loginItemConfigured=1") << std::optional<bool>() << false;
        QTest::newRow("other text") << QByteArray("Pellomark.loginItemConfigured=yes") << std::optional<bool>()
                                    << false;
        QTest::newRow("capitalised") << QByteArray("Pellomark.loginItemConfigured=True") << std::optional<bool>()
                                     << false;
        QTest::newRow("a list") << QByteArray("Pellomark.loginItemConfigured=true, false") << std::optional<bool>()
                                << false;
    }

    void boolReads()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<bool>, objectBool);
        QFETCH(bool, plainBool);

        const QString path = m_folder->filePath(u"preferences.conf"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + line + '\n');
        file.close();

        const SettingsPreferenceStore store(path);
        QCOMPARE(store.objectBool(u"Pellomark.loginItemConfigured"_s), objectBool);
        QCOMPARE(store.boolValue(u"Pellomark.loginItemConfigured"_s), plainBool);
    }

    void valueWrittenInThisRunReadsBack()
    {
        SettingsPreferenceStore store(m_folder->filePath(u"preferences.conf"_s));
        QCOMPARE(failureOf(store.setBool(u"Pellomark.startSharingAutomatically"_s, true)), QString());
        QCOMPARE(store.objectBool(u"Pellomark.startSharingAutomatically"_s), std::optional(true));
        QCOMPARE(failureOf(store.setString(u"Pellomark.startSharingAutomatically"_s, u"on"_s)), QString());
        QCOMPARE(store.objectBool(u"Pellomark.startSharingAutomatically"_s), std::optional<bool>());
    }

    // A folder that is a regular file stops root as well as anyone else.
    void aFileThatCannotBeWrittenSaysSoUntilItCan()
    {
        const QString blocker = m_folder->filePath(u"org.tarnwick.Tarnwick"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = blocker + "/preferences.conf"_L1;
        SettingsPreferenceStore store(path);

        QCOMPARE(
            failureOf(store.setString(u"Pellomark.hostID"_s, u"0F3A2C1E-9B7D-4E55-8A21-6C4B9D0E7F12"_s)),
            u"The settings file “%1” can’t be written. Check that its folder is yours and the disk isn’t full."_s.arg(
                path));
        QVERIFY(store.setBool(u"Pellomark.launchAtLogin"_s, false).has_value());
        // Not kept, yet this run goes on with it.
        QCOMPARE(store.string(u"Pellomark.hostID"_s), std::optional(u"0F3A2C1E-9B7D-4E55-8A21-6C4B9D0E7F12"_s));

        // Once the way is clear, the next write is judged on its own and takes the earlier ones along.
        QVERIFY(QFile::remove(blocker));
        QCOMPARE(failureOf(store.setBool(u"Pellomark.startSharingAutomatically"_s, false)), QString());
        const QByteArray text = contents(path);
        QVERIFY2(text.contains("\nPellomark.hostID=0F3A2C1E-9B7D-4E55-8A21-6C4B9D0E7F12\n"), text.constData());
        QVERIFY2(text.contains("\nPellomark.launchAtLogin=false\n"), text.constData());
        QVERIFY2(text.contains("\nPellomark.startSharingAutomatically=false\n"), text.constData());
    }

    void aFileWithTextItCannotReadSaysSo()
    {
        const QString path = m_folder->filePath(u"preferences.conf"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nPellomark.hasShownSetup=true\n[Other]\nthis line has no value\n");
        file.close();
        SettingsPreferenceStore store(path);
        QCOMPARE(store.objectBool(u"Pellomark.hasShownSetup"_s), std::optional(true));

        QCOMPARE(failureOf(store.setBool(u"Pellomark.launchAtLogin"_s, false)),
                 u"The settings file “%1” has text Tarnwick can’t read. "
                 u"Correct it in a text editor, or remove it to start afresh."_s.arg(path));
    }
};

QTEST_GUILESS_MAIN(SettingsPreferenceStoreTest)
#include "tst_settingspreferencestore.moc"
