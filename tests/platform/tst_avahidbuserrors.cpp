// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiDBusErrors.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace tarnwick {

// What a failure says for each error name the daemon or the bus answers with: Avahi's own text.
class TestAvahiDBusErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorNameGivesAvahisText_data();
    void errorNameGivesAvahisText();
};

void TestAvahiDBusErrors::errorNameGivesAvahisText_data()
{
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QString>("description");
    QTest::newRow("the daemon's first name is no error") << u"org.freedesktop.Avahi.Success"_s << u"OK"_s;
    QTest::newRow("a local clash at AddService")
        << u"org.freedesktop.Avahi.CollisionError"_s << u"Local name collision"_s;
    QTest::newRow("access denied, the one the bus names")
        << u"org.freedesktop.DBus.Error.AccessDenied"_s << u"Access denied"_s;
    QTest::newRow("the daemon's last name")
        << u"org.freedesktop.Avahi.NoChangeError"_s << u"The requested operation is invalid because redundant"_s;
    QTest::newRow("no daemon on the bus") << u"org.freedesktop.DBus.Error.ServiceUnknown"_s << u"Daemon not running"_s;
    QTest::newRow("no bus at all") << u"org.freedesktop.DBus.Error.Disconnected"_s << u"Daemon not running"_s;
    QTest::newRow("no answer in time") << u"org.freedesktop.DBus.Error.NoReply"_s << u"Timeout reached"_s;
    QTest::newRow("a name nobody knows") << u"org.example.Unheard.Error"_s << u"An unexpected D-Bus error occurred"_s;
}

void TestAvahiDBusErrors::errorNameGivesAvahisText()
{
    QFETCH(QString, errorName);
    QFETCH(QString, description);
    QCOMPARE(avahiErrorDescription(avahiErrorNumber(errorName)), description);
}

} // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::TestAvahiDBusErrors)
#include "tst_avahidbuserrors.moc"
