// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/VideoDamage.h"

#include <QTest>

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

#include <array>
#include <vector>

using namespace tarnwick;

namespace {

enum class Damage { none, empty, whole, parts, firstEmpty, metadataWithoutRoom };

const QSize imageSize(4, 4);

struct BufferDescription {
    bool hasData = true;
    quint32 chunkSize = 64;
    qint32 chunkFlags = SPA_CHUNK_FLAG_NONE;
    quint32 headerFlags = 0;
    Damage damage = Damage::none;
};

// A video buffer laid out as a producer fills it, with its metadata.
class FakeBuffer {
public:
    explicit FakeBuffer(const BufferDescription &description)
    {
        m_chunk = {.offset = 0, .size = description.chunkSize, .stride = 16, .flags = description.chunkFlags};
        m_data = {.type = SPA_DATA_MemPtr,
                  .flags = 0,
                  .fd = -1,
                  .mapoffset = 0,
                  .maxsize = sizeof(m_pixels),
                  .data = description.hasData ? m_pixels.data() : nullptr,
                  .chunk = &m_chunk};
        m_header.flags = description.headerFlags;
        m_metas.push_back({.type = SPA_META_Header, .size = sizeof(m_header), .data = &m_header});
        switch (description.damage) {
        case Damage::none: break;
        case Damage::empty: addDamage(sizeof(m_regions)); break;
        case Damage::whole:
            m_regions[0].region = {.position = {0, 0}, .size = {4, 4}};
            addDamage(sizeof(m_regions));
            break;
        case Damage::parts:
            m_regions[0].region = {.position = {1, 0}, .size = {2, 1}};
            m_regions[1].region = {.position = {-1, 3}, .size = {8, 0x80000000}}; // clipped to the image
            addDamage(sizeof(m_regions));
            break;
        case Damage::firstEmpty:
            m_regions[1].region = {.position = {0, 0}, .size = {4, 4}}; // after the end: not read
            addDamage(sizeof(m_regions));
            break;
        case Damage::metadataWithoutRoom:
            m_regions[0].region = {.position = {0, 0}, .size = {4, 4}};
            addDamage(0);
            break;
        }
        m_buffer = {.n_metas = quint32(m_metas.size()), .n_datas = 1, .metas = m_metas.data(), .datas = &m_data};
    }

    [[nodiscard]] const spa_buffer &get() const { return m_buffer; }

private:
    void addDamage(quint32 size)
    {
        m_metas.push_back({.type = SPA_META_VideoDamage, .size = size, .data = &m_regions});
    }

    std::array<std::uint8_t, 64> m_pixels{};
    spa_chunk m_chunk{};
    spa_data m_data{};
    spa_meta_header m_header{};
    std::array<spa_meta_region, 4> m_regions{};
    std::vector<spa_meta> m_metas;
    spa_buffer m_buffer{};
};

} // namespace

Q_DECLARE_METATYPE(BufferDescription)

class TestVideoDamage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buffers_data();
    void buffers();
};

void TestVideoDamage::buffers_data()
{
    QTest::addColumn<BufferDescription>("description");
    QTest::addColumn<bool>("holdsImage");
    QTest::addColumn<QList<QRect>>("damage");
    QTest::addColumn<bool>("all");

    const QList<QRect> whole{{0, 0, 4, 4}};
    QTest::newRow("no damage metadata: not said") << BufferDescription{} << true << QList<QRect>{} << false;
    QTest::newRow("damage of the whole image") << BufferDescription{.damage = Damage::whole} << true << whole << true;
    QTest::newRow("damage of parts") << BufferDescription{.damage = Damage::parts} << true
                                     << QList<QRect>{{1, 0, 2, 1}, {0, 3, 4, 1}} << false;
    QTest::newRow("damage without a region: a still screen")
        << BufferDescription{.damage = Damage::empty} << true << QList<QRect>{} << false;
    QTest::newRow("regions end at the first empty one")
        << BufferDescription{.damage = Damage::firstEmpty} << true << QList<QRect>{} << false;
    QTest::newRow("damage metadata too small for a region")
        << BufferDescription{.damage = Damage::metadataWithoutRoom} << true << QList<QRect>{} << false;
    QTest::newRow("empty chunk: only metadata changed")
        << BufferDescription{.chunkSize = 0, .damage = Damage::whole} << false << whole << true;
    QTest::newRow("chunk marked corrupted")
        << BufferDescription{.chunkFlags = SPA_CHUNK_FLAG_CORRUPTED, .damage = Damage::whole} << false << whole << true;
    QTest::newRow("header marked corrupted")
        << BufferDescription{.headerFlags = SPA_META_HEADER_FLAG_CORRUPTED, .damage = Damage::whole} << false << whole
        << true;
    QTest::newRow("no mapped data") << BufferDescription{.hasData = false} << false << QList<QRect>{} << false;
}

void TestVideoDamage::buffers()
{
    QFETCH(BufferDescription, description);
    QFETCH(bool, holdsImage);
    QFETCH(QList<QRect>, damage);
    QFETCH(bool, all);

    const FakeBuffer buffer(description);
    QCOMPARE(bufferHoldsImage(buffer.get()), holdsImage);
    const std::optional<ImageDamage> read = bufferDamage(buffer.get(), imageSize);
    QCOMPARE(read.has_value(), description.damage != Damage::none);
    QCOMPARE(read.value_or(ImageDamage(imageSize)).rectangles(), damage);
    QCOMPARE(read.value_or(ImageDamage(imageSize)).isAll(), all);
}

QTEST_APPLESS_MAIN(TestVideoDamage)
#include "tst_videodamage.moc"
