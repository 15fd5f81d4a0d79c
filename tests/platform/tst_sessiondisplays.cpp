// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Runs on a private Xvfb (scripts/with-xvfb), whose DISPLAY names the one reachable X server.

#include "Tarnwick/platform/linux/SessionDisplays.h"

#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

class TestSessionDisplays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        // A listening socket stands in for a compositor's: only its presence is looked at.
        QVERIFY2(m_compositor.listen(m_runtime.filePath(u"wayland-1"_s)), qPrintable(m_compositor.errorString()));
        QFile notASocket(m_runtime.filePath(u"wayland-file"_s));
        QVERIFY(notASocket.open(QIODevice::WriteOnly));
    }

    void findsTheDisplays_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("runtimeSet");
        QTest::addColumn<bool>("x11Found");
        QTest::addColumn<bool>("waylandFound");

        const QString x = qEnvironmentVariable("DISPLAY");
        QTest::newRow("neither set") << QString() << QString() << true << false << false;
        QTest::newRow("the X server") << x << QString() << true << true << false;
        QTest::newRow("an X display nobody serves") << u":4711"_s << QString() << true << false << false;
        QTest::newRow("a Wayland name in the runtime folder") << QString() << u"wayland-1"_s << true << false << true;
        QTest::newRow("a Wayland path") << QString() << u"%runtime%/wayland-1"_s << false << false << true;
        QTest::newRow("a Wayland name without a runtime folder")
            << QString() << u"wayland-1"_s << false << false << false;
        QTest::newRow("a Wayland socket that is gone") << QString() << u"wayland-0"_s << true << false << false;
        QTest::newRow("a Wayland name that is no socket") << QString() << u"wayland-file"_s << true << false << false;
        QTest::newRow("both, as with Xwayland") << x << u"wayland-1"_s << true << true << true;
    }

    void findsTheDisplays()
    {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, runtimeSet);
        QFETCH(bool, x11Found);
        QFETCH(bool, waylandFound);

        QProcessEnvironment environment;
        if (!display.isEmpty())
            environment.insert(u"DISPLAY"_s, display);
        if (!wayland.isEmpty())
            environment.insert(u"WAYLAND_DISPLAY"_s, wayland.replace(u"%runtime%"_s, m_runtime.path()));
        if (runtimeSet)
            environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());

        const SessionDisplays displays = findSessionDisplays(environment);
        QCOMPARE(displays.x11, x11Found ? std::optional(display) : std::nullopt);
        QCOMPARE(displays.wayland, waylandFound ? std::optional(wayland) : std::nullopt);
        QCOMPARE(displays.any(), x11Found || waylandFound);
    }

private:
    QTemporaryDir m_runtime;
    QLocalServer m_compositor;
};

QTEST_GUILESS_MAIN(TestSessionDisplays)
#include "tst_sessiondisplays.moc"
