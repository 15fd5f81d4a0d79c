// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/app/BuildTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;

// Paths relative to a folder of the test's own: a build tree with the program in it, a copy
// installed elsewhere, a sibling whose name begins with the tree's, and a link to the tree.
class TestBuildTree : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

    [[nodiscard]] QString path(const QString &relative) const { return m_root.filePath(relative); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        for (const QString &program :
             {u"build/Tarnwick/app/tarnwick"_s, u"usr/bin/tarnwick"_s, u"build-old/tarnwick"_s}) {
            QVERIFY(QDir().mkpath(QFileInfo(path(program)).path()));
            QFile file(path(program));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(path(u"build"_s), path(u"link"_s)));
    }

    void isInBuildTree_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<bool>("inside");

        QTest::newRow("in the tree") << u"build/Tarnwick/app/tarnwick"_s << u"build"_s << true;
        QTest::newRow("the tree with a trailing slash") << u"build/Tarnwick/app/tarnwick"_s << u"build/"_s << true;
        QTest::newRow("installed") << u"usr/bin/tarnwick"_s << u"build"_s << false;
        QTest::newRow("a sibling named like the tree") << u"build-old/tarnwick"_s << u"build"_s << false;
        QTest::newRow("the program through a link") << u"link/Tarnwick/app/tarnwick"_s << u"build"_s << true;
        QTest::newRow("the tree through a link") << u"build/Tarnwick/app/tarnwick"_s << u"link"_s << true;
        QTest::newRow("the tree is gone") << u"build/Tarnwick/app/tarnwick"_s << u"gone"_s << false;
        QTest::newRow("the program is gone") << u"build/Tarnwick/app/gone"_s << u"build"_s << false;
    }

    void isInBuildTree()
    {
        QFETCH(QString, program);
        QFETCH(QString, tree);
        QFETCH(bool, inside);

        QCOMPARE(tarnwick::isInBuildTree(path(program), path(tree)), inside);
    }
};

QTEST_GUILESS_MAIN(TestBuildTree)
#include "tst_buildtree.moc"
