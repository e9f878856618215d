#include "locationio/pngtext.h"

#include <QIODevice>

#include <zlib.h>

namespace {
constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// A text chunk worth reading is far smaller; larger ones are passed over.
constexpr quint32 kMaxChunk = 64u << 20;

quint32 BigEndian(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint32{b[0]} << 24 | quint32{b[1]} << 16 | quint32{b[2]} << 8 | b[3];
}

// Inflates a zlib stream, giving nothing past limit bytes or on a broken stream.
std::optional<QByteArray> Inflate(QByteArrayView compressed, qint64 limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        if (out.size() > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break;  // the stream ends early
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// The text of a text chunk whose keyword matched; data is what follows the keyword's NUL.
std::optional<QByteArray> ChunkText(const QByteArray& type, QByteArrayView data, qint64 limit)
{
    if (type == "tEXt") {
        if (data.size() > limit)
            return std::nullopt;
        return QString::fromLatin1(data).toUtf8();
    }
    if (type == "zTXt") {
        if (data.size() < 1 || data[0] != 0)
            return std::nullopt;
        const auto text = Inflate(data.sliced(1), limit);
        if (!text)
            return std::nullopt;
        return QString::fromLatin1(*text).toUtf8();
    }
    // iTXt: compression flag, method, language NUL, translated keyword NUL, UTF-8 text.
    if (data.size() < 2)
        return std::nullopt;
    const bool compressed = data[0] != 0;
    if (compressed && data[1] != 0)
        return std::nullopt;
    qsizetype at = 2;
    for (int field = 0; field < 2; ++field) {
        const qsizetype end = data.sliced(at).indexOf('\0');
        if (end < 0)
            return std::nullopt;
        at += end + 1;
    }
    const QByteArrayView text = data.sliced(at);
    if (!compressed)
        return text.size() > limit ? std::nullopt : std::optional<QByteArray>(text.toByteArray());
    return Inflate(text, limit);
}
}

std::optional<QByteArray> ReadPngText(QIODevice& device, const QByteArray& keyword, qint64 limit)
{
    if (device.read(8) != QByteArray(kSignature, 8))
        return std::nullopt;
    for (;;) {
        const QByteArray header = device.read(8);
        if (header.size() != 8)
            return std::nullopt;
        const quint32 length = BigEndian(header.constData());
        const QByteArray type = header.mid(4);
        // Text may follow the picture data too; nothing follows IEND.
        if (type == "IEND" || length > 0x7FFFFFFFu)
            return std::nullopt;
        const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
        if (!text || length > kMaxChunk) {
            if (!device.seek(device.pos() + length + 4))
                return std::nullopt;
            continue;
        }
        const QByteArray data = device.read(length);
        const QByteArray crc = device.read(4);
        if (data.size() != static_cast<qsizetype>(length) || crc.size() != 4)
            return std::nullopt;
        // A damaged chunk is passed over, as PNG readers pass over damaged ancillary chunks.
        uLong expected = crc32(0L, reinterpret_cast<const Bytef*>(type.constData()), 4);
        expected = crc32(expected, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
        if (BigEndian(crc.constData()) != expected)
            continue;
        const qsizetype nul = data.indexOf('\0');
        if (nul < 0 || data.left(nul) != keyword)
            continue;
        return ChunkText(type, QByteArrayView(data).sliced(nul + 1), limit);
    }
}
