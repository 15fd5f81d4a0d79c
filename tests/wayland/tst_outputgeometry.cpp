// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// An output's size in points, which the hello, the pointer's clamp and the frame size follow,
// from what wl_output and xdg-output say of it.

#include "Tarnwick/platform/linux/wayland/OutputGeometry.h"

#include <QTest>

using namespace tarnwick;

class TestOutputGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void logicalFrame_data();
    void logicalFrame();
};

void TestOutputGeometry::logicalFrame_data()
{
    QTest::addColumn<OutputGeometry>("geometry");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("pixels");

    QTest::newRow("unscaled") << OutputGeometry{.modeSize = {1920, 1080}, .position = {0, 0}} << QRect(0, 0, 1920, 1080)
                              << QSize(1920, 1080);
    QTest::newRow("scale 2 halves the points")
        << OutputGeometry{.modeSize = {3840, 2160}, .scale = 2, .position = {1920, 0}} << QRect(1920, 0, 1920, 1080)
        << QSize(3840, 2160);
    QTest::newRow("a quarter turn swaps the sides")
        << OutputGeometry{.modeSize = {1920, 1080}, .transform = 1} << QRect(0, 0, 1080, 1920) << QSize(1080, 1920);
    QTest::newRow("flipped and turned, scale 2") << OutputGeometry{.modeSize = {2560, 1440}, .scale = 2, .transform = 7}
                                                 << QRect(0, 0, 720, 1280) << QSize(1440, 2560);
    QTest::newRow("half a turn keeps the sides")
        << OutputGeometry{.modeSize = {1920, 1080}, .transform = 2} << QRect(0, 0, 1920, 1080) << QSize(1920, 1080);
    QTest::newRow("odd pixels at scale 2 truncate")
        << OutputGeometry{.modeSize = {2561, 1441}, .scale = 2} << QRect(0, 0, 1280, 720) << QSize(2561, 1441);
    // A fractional scale of 1.5 is announced as 2; only xdg-output knows the points.
    QTest::newRow("xdg-output's size and place win") << OutputGeometry{.modeSize = {2880, 1620},
                                                                       .scale = 2,
                                                                       .position = {0, 0},
                                                                       .logicalPosition = QPoint(1920, 0),
                                                                       .logicalSize = QSize(1920, 1080)}
                                                     << QRect(1920, 0, 1920, 1080) << QSize(2880, 1620);
    QTest::newRow("a scale of 0 counts as 1")
        << OutputGeometry{.modeSize = {1280, 800}, .scale = 0} << QRect(0, 0, 1280, 800) << QSize(1280, 800);
}

void TestOutputGeometry::logicalFrame()
{
    QFETCH(OutputGeometry, geometry);
    QFETCH(QRect, frame);
    QFETCH(QSize, pixels);

    QCOMPARE(geometry.logicalFrame(), frame);
    QCOMPARE(geometry.pixelSize(), pixels);
}

QTEST_GUILESS_MAIN(TestOutputGeometry)
#include "tst_outputgeometry.moc"
