// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/BackendChoice.h"

#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

class TestBackendChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheRequest_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<BackendFamily>>("family");
        QTest::addColumn<QString>("failure");

        QTest::newRow("unset") << QString() << std::optional<BackendFamily>() << QString();
        QTest::newRow("x11") << u"x11"_s << std::optional(BackendFamily::x11) << QString();
        QTest::newRow("wlroots") << u"wlroots"_s << std::optional(BackendFamily::wlroots) << QString();
        QTest::newRow("mutter") << u"mutter"_s << std::optional(BackendFamily::mutter) << QString();
        QTest::newRow("portal") << u"portal"_s << std::optional(BackendFamily::portal) << QString();
        QTest::newRow("another case")
            << u"X11"_s << std::optional<BackendFamily>()
            << u"TARNWICK_BACKEND names “X11”, which Tarnwick doesn’t know: use one of x11, wlroots, mutter, portal."_s;
        QTest::newRow("unknown")
            << u"vnc"_s << std::optional<BackendFamily>()
            << u"TARNWICK_BACKEND names “vnc”, which Tarnwick doesn’t know: use one of x11, wlroots, mutter, portal."_s;
    }

    void readsTheRequest()
    {
        QFETCH(QString, value);
        QFETCH(std::optional<BackendFamily>, family);
        QFETCH(QString, failure);

        QProcessEnvironment environment;
        if (!value.isNull())
            environment.insert(u"TARNWICK_BACKEND"_s, value);
        const Result<std::optional<BackendFamily>, QString> requested = requestedBackend(environment);
        if (failure.isEmpty()) {
            QVERIFY(requested);
            QCOMPARE(requested.value(), family);
        } else {
            QVERIFY(!requested);
            QCOMPARE(requested.failure(), failure);
        }
    }

    void tellsAWaylandSession_data()
    {
        QTest::addColumn<bool>("x11");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<bool>("isWayland");

        QTest::newRow("X11 alone") << true << false << u"x11"_s << false;
        QTest::newRow("Wayland alone") << false << true << u"wayland"_s << true;
        QTest::newRow("Wayland with Xwayland") << true << true << u"wayland"_s << true;
        QTest::newRow("Wayland, the session type unset") << false << true << QString() << true;
        QTest::newRow("a compositor nested in an X session") << true << true << u"x11"_s << false;
        QTest::newRow("said to be Wayland with no compositor") << true << false << u"wayland"_s << false;
    }

    void tellsAWaylandSession()
    {
        QFETCH(bool, x11);
        QFETCH(bool, wayland);
        QFETCH(QString, sessionType);
        QFETCH(bool, isWayland);

        const SessionDisplays displays{.x11 = x11 ? std::optional(u":0"_s) : std::nullopt,
                                       .wayland = wayland ? std::optional(u"wayland-0"_s) : std::nullopt};
        QProcessEnvironment environment;
        if (!sessionType.isNull())
            environment.insert(u"XDG_SESSION_TYPE"_s, sessionType);
        QCOMPARE(isWaylandSession(displays, environment), isWayland);
    }

    void choosesX11OffWayland()
    {
        int asked = 0;
        const QList<WaylandCandidate> candidates{{BackendFamily::x11, [&] { return ++asked, true; }}};
        QCOMPARE(chooseBackend(false, candidates), BackendFamily::x11);
        QCOMPARE(asked, 0);
        QCOMPARE(chooseBackend(true, {}), BackendFamily::x11);
    }

    void takesTheFirstWaylandFamilyOnOffer_data()
    {
        QTest::addColumn<bool>("wlroots");
        QTest::addColumn<bool>("mutter");
        QTest::addColumn<BackendFamily>("chosen");
        QTest::addColumn<QStringList>("asked");

        const QStringList both{u"wlroots"_s, u"mutter"_s};
        QTest::newRow("wlroots") << true << true << BackendFamily::wlroots << QStringList{u"wlroots"_s};
        QTest::newRow("GNOME") << false << true << BackendFamily::mutter << both;
        QTest::newRow("neither: the portal, unasked") << false << false << BackendFamily::portal << both;
    }

    void takesTheFirstWaylandFamilyOnOffer()
    {
        QFETCH(bool, wlroots);
        QFETCH(bool, mutter);
        QFETCH(BackendFamily, chosen);
        QFETCH(QStringList, asked);

        QStringList questions;
        const auto offer = [&](const QString &name, bool offered) {
            return [&questions, name, offered] { return questions.append(name), offered; };
        };
        const QList<WaylandCandidate> candidates{{BackendFamily::wlroots, offer(u"wlroots"_s, wlroots)},
                                                 {BackendFamily::mutter, offer(u"mutter"_s, mutter)},
                                                 {BackendFamily::portal, offer(u"portal"_s, false)}};
        QCOMPARE(chooseBackend(true, candidates), chosen);
        QCOMPARE(questions, asked);
    }
};

QTEST_GUILESS_MAIN(TestBackendChoice)
#include "tst_backendchoice.moc"
