// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AutostartEntry.h"
#include "Tarnwick/platform/linux/StartupApplicationsSettings.h"
#include "Tarnwick/platform/linux/SystemLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/fsuid.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return permissions == QFile::Permissions{} || file.setPermissions(permissions);
}

const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Group too: the file-system group stays root's when only the user changes.
const QFile::Permissions readAndEnter = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// desktop-file-validate's verdict: its exit code, and what it printed.
std::pair<int, QByteArray> validate(const QString &path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"desktop-file-validate"_s, {path});
    if (!process.waitForFinished())
        return {-1, {}};
    return {process.exitCode(), process.readAll()};
}

// Root passes every permission check, so as root the file system is asked as nobody instead:
// changing the file-system user drops the override capabilities until it is changed back.
class UnprivilegedFileAccess {
public:
    UnprivilegedFileAccess()
    {
        if (geteuid() == 0)
            setfsuid(nobody);
    }
    ~UnprivilegedFileAccess()
    {
        if (geteuid() == 0)
            setfsuid(0);
    }
    UnprivilegedFileAccess(const UnprivilegedFileAccess &) = delete;
    UnprivilegedFileAccess &operator=(const UnprivilegedFileAccess &) = delete;

private:
    static constexpr uid_t nobody = 65534;
};

} // namespace

// Every case has its own configuration folder, so the person's autostart entries are never touched.
class SystemLoginItemTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_home;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.emplace().isValid());
        // Traversable for nobody too, for the read-only cases.
        QVERIFY(QFile::setPermissions(m_home->path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | readAndEnter));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path()));
    }

    void cleanup()
    {
        // A read-only folder left by a failed case must not stop the temporary folder's removal.
        QFile::setPermissions(m_home->filePath(u"autostart"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_home.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    void registerWritesAValidEntryForThisProgram()
    {
        SystemLoginItem loginItem;
        QCOMPARE(SystemLoginItem::entryPath(), m_home->path() + "/autostart/org.tarnwick.Tarnwick.desktop"_L1);
        QCOMPARE(loginItem.status(), 0);

        QVERIFY(!loginItem.registerItem());
        QCOMPARE(loginItem.status(), 1);

        QFile file(SystemLoginItem::entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        QVERIFY(text.contains("\nX-GNOME-Autostart-enabled=true\n"));
        QVERIFY(text.contains("\nIcon=org.tarnwick.Tarnwick\n"));
        const QByteArray exec = "\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\" --login-item\n";
        QVERIFY2(text.contains(exec), text.constData());
        QVERIFY2(text.contains("\nTryExec=" + QCoreApplication::applicationFilePath().toUtf8() + '\n'),
                 text.constData());

        const auto [exitCode, output] = validate(file.fileName());
        QVERIFY2(exitCode == 0 && output.isEmpty(), output.constData());

        // Registering again rewrites the entry in place.
        QVERIFY(!loginItem.registerItem());
        QCOMPARE(QDir(m_home->filePath(u"autostart"_s)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"org.tarnwick.Tarnwick.desktop"_s});
    }

    void unregisterRemovesTheEntry()
    {
        SystemLoginItem loginItem;
        QVERIFY(!loginItem.registerItem());
        QVERIFY(!loginItem.unregisterItem());
        QVERIFY(!QFile::exists(SystemLoginItem::entryPath()));
        QCOMPARE(loginItem.status(), 0);
        // Nothing to remove is no failure.
        QVERIFY(!loginItem.unregisterItem());
    }

    void statusReadsTheEntryBack_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("status");

        const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Tarnwick\n";
        QTest::newRow("enabled") << head + "Exec=\"" + program + "\" --login-item\n" << 1;
        QTest::newRow("unquoted, with comments") << "# mine\n" + head + "Exec=" + program + "\n" << 1;
        QTest::newRow("program from PATH") << head + "Exec=sh -c true\n" << 1;
        QTest::newRow("hidden by the person") << head + "Exec=" + program + "\nHidden=true\n" << 2;
        QTest::newRow("switched off by the person") << head + "Exec=" + program + "\nX-GNOME-Autostart-enabled=false\n"
                                                    << 2;
        QTest::newRow("switched off, program gone") << head + "Exec=/nonexistent/tarnwick\nHidden=true\n" << 2;
        QTest::newRow("program gone") << head + "Exec=\"/nonexistent/tarnwick\" --login-item\n" << 3;
        QTest::newRow("program is a folder") << head + "Exec=/tmp\n" << 3;
        QTest::newRow("relative program path") << head + "Exec=bin/tarnwick\n" << 3;
        QTest::newRow("no Exec line") << head << 3;
        QTest::newRow("unterminated quote") << head + "Exec=\"" + program + "\n" << 3;
        QTest::newRow("keys of another group ignored")
            << head + "Exec=" + program + "\n[Desktop Action hide]\nHidden=true\n"
            << 1;
        QTest::newRow("no desktop entry group") << QByteArray("Exec=" + program + "\n") << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
    }

    void statusReadsTheEntryBack()
    {
        QFETCH(QByteArray, entry);
        QFETCH(int, status);

        QVERIFY(QDir().mkpath(m_home->filePath(u"autostart"_s)));
        QVERIFY(writeFile(SystemLoginItem::entryPath(), entry));
        QCOMPARE(SystemLoginItem().status(), status);
    }

    // Spaces, quotes, shell characters, a percent sign and non-ASCII letters in the program's path
    // survive the Exec line's quoting, and the entry stays valid.
    void oddProgramPathsRoundTrip_data()
    {
        QTest::addColumn<QString>("folder");

        QTest::newRow("space") << u"My Programs"_s;
        QTest::newRow("quote and backslash") << u"say \"hi\" \\ bye"_s;
        QTest::newRow("shell characters") << u"$HOME `id` & ; | * ? #"_s;
        QTest::newRow("percent") << u"100% done %u"_s;
        QTest::newRow("non-ASCII") << u"Programme für Zoë’s"_s;
    }

    void oddProgramPathsRoundTrip()
    {
        QFETCH(QString, folder);

        const QString directory = m_home->filePath(folder);
        QVERIFY(QDir().mkpath(directory));
        const QString program = directory + "/tarnwick"_L1;
        QVERIFY(writeFile(program, "#!/bin/sh\n", executable));

        QVERIFY(QDir().mkpath(m_home->filePath(u"autostart"_s)));
        QVERIFY(writeFile(SystemLoginItem::entryPath(), autostartEntryText(program)));
        const std::optional<AutostartEntry> entry = parseAutostartEntry(autostartEntryText(program));
        QVERIFY(entry);
        QCOMPARE(entry->program, std::optional(program));
        QCOMPARE(entry->checkedProgram, std::optional(program));
        QCOMPARE(SystemLoginItem().status(), 1);

        const auto [exitCode, output] = validate(SystemLoginItem::entryPath());
        QVERIFY2(exitCode == 0 && output.isEmpty(), output.constData());
    }

    // An installed Tarnwick takes over the entry of a copy in a build tree, and brings an entry from
    // before TryExec up to date; what the person switched off, and what is current, stay untouched.
    void followThisProgramRewritesOnlyAnotherProgramsEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("rewritten");

        const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Tarnwick\n";
        const QByteArray buildTreeCopy = "/home/someone/tarnwick/build/default/Tarnwick/app/tarnwick";
        QTest::newRow("a build tree's copy")
            << head + "Exec=\"" + buildTreeCopy + "\" --login-item\nTryExec=" + buildTreeCopy + "\n"
            << true;
        QTest::newRow("a copy that is gone") << head + "Exec=/nonexistent/tarnwick --login-item\n" << true;
        QTest::newRow("this program, before TryExec") << head + "Exec=\"" + program + "\" --login-item\n" << true;
        QTest::newRow("this program, TryExec of another")
            << head + "Exec=\"" + program + "\" --login-item\nTryExec=" + buildTreeCopy + "\n"
            << true;
        QTest::newRow("no Exec line") << head << true;
        QTest::newRow("this program, current, with a comment of the person's")
            << "# mine\n" + head + "Exec=\"" + program + "\" --login-item\nTryExec=" + program + "\n"
            << false;
        QTest::newRow("another copy, switched off by the person")
            << head + "Exec=" + buildTreeCopy + "\nX-GNOME-Autostart-enabled=false\n"
            << false;
        QTest::newRow("another copy, hidden by the person") << head + "Exec=" + buildTreeCopy + "\nHidden=true\n"
                                                            << false;
        QTest::newRow("no desktop entry group") << QByteArray("Exec=" + buildTreeCopy + "\n") << false;
    }

    void followThisProgramRewritesOnlyAnotherProgramsEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, rewritten);

        QVERIFY(QDir().mkpath(m_home->filePath(u"autostart"_s)));
        QVERIFY(writeFile(SystemLoginItem::entryPath(), entry));
        SystemLoginItem().followThisProgram();

        QFile file(SystemLoginItem::entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), rewritten ? autostartEntryText(QCoreApplication::applicationFilePath()) : entry);
    }

    void followThisProgramLeavesNoEntryAlone()
    {
        SystemLoginItem().followThisProgram();
        QVERIFY(!QFile::exists(SystemLoginItem::entryPath()));
        QVERIFY(!QFile::exists(m_home->filePath(u"autostart"_s)));
    }

    void readOnlyAutostartFolderFailsClearly()
    {
        const QString folder = m_home->filePath(u"autostart"_s);
        QVERIFY(QDir().mkpath(folder));
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | readAndEnter;
        QVERIFY(QFile::setPermissions(folder, readOnly));
        SystemLoginItem loginItem;

        std::optional<LoginItemError> error;
        {
            const UnprivilegedFileAccess unprivileged;
            error = loginItem.registerItem();
        }
        QVERIFY(error);
        QCOMPARE(error->description, u"The autostart entry “%1” couldn’t be written (Permission denied)."_s.arg(
                                         SystemLoginItem::entryPath()));
        QCOMPARE(loginItem.status(), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});

        // An entry that is already there can't be removed from a read-only folder either.
        QVERIFY(QFile::setPermissions(folder, readOnly | QFile::WriteOwner));
        QVERIFY(!loginItem.registerItem());
        QVERIFY(QFile::setPermissions(folder, readOnly));
        {
            const UnprivilegedFileAccess unprivileged;
            error = loginItem.unregisterItem();
        }
        QVERIFY(error);
        QCOMPARE(error->description, u"The autostart entry “%1” couldn’t be removed (Permission denied)."_s.arg(
                                         SystemLoginItem::entryPath()));
        QCOMPARE(loginItem.status(), 1);
    }

    void fileInPlaceOfTheFolderFails()
    {
        QVERIFY(writeFile(m_home->filePath(u"autostart"_s), "not a folder"));
        const std::optional<LoginItemError> error = SystemLoginItem().registerItem();
        QVERIFY(error);
        QCOMPARE(error->description,
                 u"The autostart folder “%1” couldn’t be created."_s.arg(m_home->filePath(u"autostart"_s)));
    }

    void startupSettingsOfTheCurrentDesktop_data()
    {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("command");

        QTest::newRow("XFCE") << u"XFCE"_s << QStringList{u"xfce4-session-settings"_s}
                              << QStringList{u"xfce4-session-settings"_s};
        QTest::newRow("KDE, newer name first") << u"KDE"_s << QStringList{u"systemsettings"_s, u"systemsettings5"_s}
                                               << QStringList{u"systemsettings"_s, u"kcm_autostart"_s};
        QTest::newRow("second desktop in the list")
            << u"ubuntu:GNOME"_s << QStringList{u"gnome-tweaks"_s} << QStringList{u"gnome-tweaks"_s};
        QTest::newRow("desktop names are not case-sensitive")
            << u"xfce"_s << QStringList{u"xfce4-session-settings"_s} << QStringList{u"xfce4-session-settings"_s};
        QTest::newRow("not installed") << u"GNOME"_s << QStringList{u"xfce4-session-settings"_s} << QStringList{};
        QTest::newRow("unknown desktop") << u"Hyprland"_s << QStringList{u"gnome-tweaks"_s} << QStringList{};
        QTest::newRow("no desktop") << QString() << QStringList{u"gnome-tweaks"_s} << QStringList{};
    }

    void startupSettingsOfTheCurrentDesktop()
    {
        QFETCH(QString, currentDesktop);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, command);

        const QString bin = m_home->filePath(u"bin"_s);
        QVERIFY(QDir().mkpath(bin));
        for (const QString &program : installed)
            QVERIFY(writeFile(bin + u'/' + program, "#!/bin/sh\n", executable));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin));
        qputenv("XDG_CURRENT_DESKTOP", currentDesktop.toUtf8());
        const std::optional<SettingsCommand> found = startupApplicationsSettingsCommand();
        qputenv("PATH", oldPath);
        qunsetenv("XDG_CURRENT_DESKTOP");

        if (command.isEmpty()) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->program, bin + u'/' + command.first());
        QCOMPARE(found->arguments, command.mid(1));
    }
};

QTEST_GUILESS_MAIN(SystemLoginItemTest)
#include "tst_systemloginitem.moc"
