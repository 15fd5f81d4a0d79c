// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/app/CommandLine.h"

#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;
using Request = CommandLine::Request;

Q_DECLARE_METATYPE(tarnwick::CommandLine::Request)

namespace {

QString helpText()
{
    return parseCommandLine({u"tarnwick"_s, u"--help"_s}).text;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpNamesTheProgramAndEveryOption()
    {
        const QString help = helpText();
        QVERIFY2(help.startsWith(u"Usage: tarnwick [options]\n"_s), qPrintable(help));
        for (const QString &option : {u"--help"_s, u"--version"_s, u"--login-item"_s})
            QVERIFY2(help.contains(option), qPrintable(option));
        QVERIFY(!help.contains(u"--help-all"_s));
        // Run from anywhere, the usage names the program as typed, without its folder.
        QVERIFY(parseCommandLine({u"/opt/bin/tarnwick-nightly"_s, u"-h"_s})
                    .text.startsWith(u"Usage: tarnwick-nightly [options]\n"_s));
    }

    void readsTheRequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<bool>("launchedAsLoginItem");
        // For a usage error: its first line, which the usage follows after a blank line.
        QTest::addColumn<QString>("error");

        const QString program = u"tarnwick"_s;
        QTest::newRow("nothing: the person opened it") << QStringList{program} << Request::run << false << QString();
        QTest::newRow("the autostart entry's argument")
            << QStringList{program, u"--login-item"_s} << Request::run << true << QString();
        QTest::newRow("the login-item argument twice")
            << QStringList{program, u"--login-item"_s, u"--login-item"_s} << Request::run << true << QString();
        QTest::newRow("no program name at all") << QStringList{} << Request::run << false << QString();
        QTest::newRow("--help") << QStringList{program, u"--help"_s} << Request::showHelp << false << QString();
        QTest::newRow("-h") << QStringList{program, u"-h"_s} << Request::showHelp << false << QString();
        QTest::newRow("help before version, as Qt programs do")
            << QStringList{program, u"--version"_s, u"--help"_s} << Request::showHelp << false << QString();
        QTest::newRow("--version") << QStringList{program, u"--version"_s} << Request::showVersion << false
                                   << QString();
        QTest::newRow("-v") << QStringList{program, u"-v"_s} << Request::showVersion << false << QString();
        QTest::newRow("version at a login launch still only prints")
            << QStringList{program, u"--login-item"_s, u"--version"_s} << Request::showVersion << false << QString();
        QTest::newRow("an unknown option") << QStringList{program, u"--bogus"_s} << Request::usageError << false
                                           << u"tarnwick: Unknown option 'bogus'."_s;
        QTest::newRow("an unknown option beside --help")
            << QStringList{program, u"--help"_s, u"--bogus"_s} << Request::usageError << false
            << u"tarnwick: Unknown option 'bogus'."_s;
        QTest::newRow("Qt's --help-all is not offered") << QStringList{program, u"--help-all"_s} << Request::usageError
                                                        << false << u"tarnwick: Unknown option 'help-all'."_s;
        QTest::newRow("a value for the login-item argument")
            << QStringList{program, u"--login-item=yes"_s} << Request::usageError << false
            << u"tarnwick: Unexpected value after '--login-item'."_s;
        QTest::newRow("a stray argument") << QStringList{program, u"extra"_s} << Request::usageError << false
                                          << u"tarnwick: Unexpected argument “extra”."_s;
        QTest::newRow("a stray argument at a login launch")
            << QStringList{program, u"--login-item"_s, u"%U"_s} << Request::usageError << false
            << u"tarnwick: Unexpected argument “%U”."_s;
        QTest::newRow("an option after -- is an argument")
            << QStringList{program, u"--"_s, u"--login-item"_s} << Request::usageError << false
            << u"tarnwick: Unexpected argument “--login-item”."_s;
    }

    void readsTheRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Request, request);
        QFETCH(bool, launchedAsLoginItem);
        QFETCH(QString, error);

        const CommandLine commandLine = parseCommandLine(arguments);
        QCOMPARE(commandLine.request, request);
        QCOMPARE(commandLine.launchedAsLoginItem, launchedAsLoginItem);
        switch (request) {
        case Request::run:
        case Request::showVersion: QVERIFY(commandLine.text.isEmpty()); break;
        case Request::showHelp: QCOMPARE(commandLine.text, helpText()); break;
        case Request::usageError: QCOMPARE(commandLine.text, error + u"\n\n"_s + helpText()); break;
        }
    }
};

// No application object, as in main(): the parser must do without one.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
