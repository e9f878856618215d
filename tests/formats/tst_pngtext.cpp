// The text chunks read out of PNG files built chunk by chunk: where a location may sit, and
// what is passed over.
#include "locationio/pngtext.h"

#include <QBuffer>

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

namespace {

QByteArray BigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

// One chunk: length, type, data and a CRC, damaged on request.
QByteArray Chunk(const QByteArray& type, const QByteArray& data, bool badCrc = false)
{
    const QByteArray covered = type + data;
    quint32 crc = static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(covered.constData()),
                                             static_cast<uInt>(covered.size())));
    return BigEndian(static_cast<quint32>(data.size())) + covered + BigEndian(badCrc ? crc ^ 1u : crc);
}

QByteArray Deflated(const QByteArray& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
             static_cast<uLong>(text.size()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
// A 1 x 1 grey picture: its header and its one row, deflated.
const QByteArray kHeader = Chunk("IHDR", QByteArray("\0\0\0\1\0\0\0\1\x08\0\0\0\0", 13));
const QByteArray kData = Chunk("IDAT", Deflated(QByteArray("\0\x80", 2)));
const QByteArray kEnd = Chunk("IEND", {});
const QByteArray kText = "volutra-location 1\nscale 0.01\n";

std::optional<QByteArray> Read(const QByteArray& file, qint64 limit = 1 << 20)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return ReadPngText(buffer, "Volutra-Location", limit);
}

struct Case {
    const char* what;
    QByteArray file;
    std::optional<QByteArray> text;
};

TEST(PngText, FindsTheChunkWhereverItSitsAndPassesOverDamage)
{
    const QByteArray text = Chunk("tEXt", "Volutra-Location" + QByteArray(1, '\0') + kText);
    const QByteArray zipped = Chunk("zTXt", "Volutra-Location" + QByteArray(2, '\0') + Deflated(kText));
    const QByteArray international =
        Chunk("iTXt", "Volutra-Location" + QByteArray(1, '\0') + QByteArray("\1\0en\0\0", 6) + Deflated(kText));
    const QByteArray otherKey = Chunk("tEXt", "Comment" + QByteArray(1, '\0') + "made here");
    const QByteArray damaged = Chunk("tEXt", "Volutra-Location" + QByteArray(1, '\0') + "scale 9", true);
    const std::vector<Case> cases = {
        {"before the picture data", kSignature + kHeader + text + kData + kEnd, kText},
        {"after the picture data", kSignature + kHeader + kData + text + kEnd, kText},
        {"compressed", kSignature + kHeader + zipped + kData + kEnd, kText},
        {"international, compressed", kSignature + kHeader + kData + international + kEnd, kText},
        {"beside another keyword", kSignature + kHeader + otherKey + kData + text + kEnd, kText},
        {"a damaged copy first", kSignature + kHeader + damaged + kData + text + kEnd, kText},
        {"only a damaged one", kSignature + kHeader + damaged + kData + kEnd, std::nullopt},
        {"after the end", kSignature + kHeader + kData + kEnd + text, std::nullopt},
        {"none", kSignature + kHeader + kData + kEnd, std::nullopt},
        {"cut short inside it", (kSignature + kHeader + kData + text).chopped(6), std::nullopt},
        {"not a PNG", "GIF89a" + text, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> read = Read(c.file);
        EXPECT_EQ(read.has_value(), c.text.has_value()) << c.what;
        if (read && c.text) {
            EXPECT_EQ(read->toStdString(), c.text->toStdString()) << c.what;
        }
    }
}

// Compressed text is inflated only up to the limit: a small chunk cannot unfold without end.
TEST(PngText, CompressedTextPastTheLimitIsNotRead)
{
    const QByteArray large(1 << 20, 'x');
    const QByteArray file = kSignature + kHeader + Chunk("zTXt", "Volutra-Location" + QByteArray(2, '\0') + Deflated(large)) +
                            kData + kEnd;
    EXPECT_FALSE(Read(file, 4096).has_value());
    EXPECT_EQ(Read(file, 2 << 20).value_or(QByteArray()).size(), large.size());
}

}  // namespace
