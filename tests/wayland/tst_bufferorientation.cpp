// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A copy of a rotated or flipped output's buffer turned to show what the person sees, and its
// damage with it. sway's "transform 90" is wl_output's 270: a mark a client draws at the top left
// is copied near the buffer's top right.

#include "Tarnwick/platform/linux/wayland/BufferOrientation.h"

#include <QTest>

#include <vector>

using namespace tarnwick;

namespace {

// A 3×2 buffer whose pixels each hold their own index in every byte, with a row padded to 16 bytes.
constexpr int bufferWidth = 3;
constexpr int bufferHeight = 2;
constexpr qsizetype bufferStride = 16;

std::vector<std::uint8_t> numberedBuffer()
{
    std::vector<std::uint8_t> pixels(std::size_t(bufferStride * bufferHeight), 0xee);
    for (int y = 0; y < bufferHeight; ++y) {
        for (int x = 0; x < bufferWidth; ++x) {
            std::fill_n(pixels.begin() + y * bufferStride + qsizetype(x) * 4, 4, std::uint8_t(y * bufferWidth + x));
        }
    }
    return pixels;
}

} // namespace

class TestBufferOrientation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void turnsTheBufferAsShown_data();
    void turnsTheBufferAsShown();
    void turnsOnlyTheAreaAsked();
};

void TestBufferOrientation::turnsTheBufferAsShown_data()
{
    QTest::addColumn<int>("transform");
    QTest::addColumn<bool>("yInverted");
    QTest::addColumn<QSize>("shown");
    // Where the buffer's first row's ends are shown, which fixes where every other pixel goes.
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPoint>("topRight");

    QTest::newRow("normal") << 0 << false << QSize(3, 2) << QPoint(0, 0) << QPoint(2, 0);
    QTest::newRow("90") << 1 << false << QSize(2, 3) << QPoint(1, 0) << QPoint(1, 2);
    QTest::newRow("180") << 2 << false << QSize(3, 2) << QPoint(2, 1) << QPoint(0, 1);
    QTest::newRow("270, sway's 90") << 3 << false << QSize(2, 3) << QPoint(0, 2) << QPoint(0, 0);
    QTest::newRow("flipped") << 4 << false << QSize(3, 2) << QPoint(2, 0) << QPoint(0, 0);
    QTest::newRow("flipped 90") << 5 << false << QSize(2, 3) << QPoint(0, 0) << QPoint(0, 2);
    QTest::newRow("flipped 180") << 6 << false << QSize(3, 2) << QPoint(0, 1) << QPoint(2, 1);
    QTest::newRow("flipped 270") << 7 << false << QSize(2, 3) << QPoint(1, 2) << QPoint(1, 0);
    // An upside-down copy: its first row is the output's last.
    QTest::newRow("upside down") << 0 << true << QSize(3, 2) << QPoint(0, 1) << QPoint(2, 1);
    QTest::newRow("upside down, 270") << 3 << true << QSize(2, 3) << QPoint(1, 2) << QPoint(1, 0);
    QTest::newRow("no such transform") << 8 << false << QSize(3, 2) << QPoint(0, 0) << QPoint(2, 0);
}

void TestBufferOrientation::turnsTheBufferAsShown()
{
    QFETCH(int, transform);
    QFETCH(bool, yInverted);
    QFETCH(QSize, shown);
    QFETCH(QPoint, topLeft);
    QFETCH(QPoint, topRight);

    const BufferOrientation orientation(transform, yInverted, QSize(bufferWidth, bufferHeight));
    QCOMPARE(orientation.uprightSize(), shown);
    QCOMPARE(orientation.isUpright(), topLeft == QPoint(0, 0) && topRight == QPoint(2, 0));

    const std::vector<std::uint8_t> buffer = numberedBuffer();
    const qsizetype uprightStride = qsizetype(shown.width()) * 4;
    std::vector<std::uint8_t> upright(std::size_t(uprightStride * shown.height()), 0xff);
    orientation.turn(buffer.data(), bufferStride, upright.data(), uprightStride, QRect(QPoint(0, 0), shown));
    const auto shownPixel = [&](QPoint at) {
        return upright[std::size_t(at.y() * uprightStride + qsizetype(at.x()) * 4)];
    };
    QCOMPARE(shownPixel(topLeft), 0);
    QCOMPARE(shownPixel(topRight), 2);
    // Every pixel of the buffer once, all four bytes of it.
    std::vector<int> seen(std::size_t(bufferWidth * bufferHeight));
    for (qsizetype byte = 0; byte < qsizetype(upright.size()); byte += 4) {
        QVERIFY(upright[std::size_t(byte)] < seen.size());
        QCOMPARE(std::vector(upright.begin() + byte, upright.begin() + byte + 4),
                 std::vector<std::uint8_t>(4, upright[std::size_t(byte)]));
        ++seen[upright[std::size_t(byte)]];
    }
    QCOMPARE(seen, std::vector<int>(seen.size(), 1));

    // Damage goes where its pixels go: the first row, a single pixel, the whole buffer.
    QCOMPARE(orientation.upright(QRect(0, 0, 3, 1)), QRect(topLeft, QSize(1, 1)).united(QRect(topRight, QSize(1, 1))));
    QCOMPARE(orientation.upright(QRect(2, 0, 1, 1)), QRect(topRight, QSize(1, 1)));
    QCOMPARE(orientation.upright(QRect(0, 0, 3, 2)), QRect(QPoint(0, 0), shown));
}

// What is outside the area keeps what the image had, and an area beyond the image is cut to it.
void TestBufferOrientation::turnsOnlyTheAreaAsked()
{
    const BufferOrientation orientation(3, false, QSize(bufferWidth, bufferHeight));
    const std::vector<std::uint8_t> buffer = numberedBuffer();
    constexpr qsizetype uprightStride = qsizetype(2) * 4; // two pixels
    std::vector<std::uint8_t> upright(std::size_t(uprightStride) * 3, 0xff);
    orientation.turn(buffer.data(), bufferStride, upright.data(), uprightStride, QRect(1, 1, 5, 5));
    // The shown column 1 below its top is the buffer's second row, from the middle leftwards.
    const std::vector<std::uint8_t> expected{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, //
                                             0xff, 0xff, 0xff, 0xff, 4,    4,    4,    4,    //
                                             0xff, 0xff, 0xff, 0xff, 3,    3,    3,    3};
    QCOMPARE(upright, expected);
}

QTEST_GUILESS_MAIN(TestBufferOrientation)
#include "tst_bufferorientation.moc"
