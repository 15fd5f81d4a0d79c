#include "Tarnwick/platform/linux/SettingsPreferenceStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;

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
            store.setBool(u"Pellomark.launchAtLogin"_s, false);
            store.setString(u"Pellomark.hostID"_s, u"0F3A2C1E-9B7D-4E55-8A21-6C4B9D0E7F12"_s);
            // Written before the store goes away: another reader sees it at once.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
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
        store.setBool(u"Pellomark.startSharingAutomatically"_s, true);
        QCOMPARE(store.objectBool(u"Pellomark.startSharingAutomatically"_s), std::optional(true));
        store.setString(u"Pellomark.startSharingAutomatically"_s, u"on"_s);
        QCOMPARE(store.objectBool(u"Pellomark.startSharingAutomatically"_s), std::optional<bool>());
    }
};

QTEST_GUILESS_MAIN(SettingsPreferenceStoreTest)
#include "tst_settingspreferencestore.moc"
