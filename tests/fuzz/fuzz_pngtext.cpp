// libFuzzer target for the reader of text chunks in PNG files (src/locationio/pngtext.h).
//
// Every input is read as a PNG with the location's keyword at a small limit: whatever is read
// is at most that long, and reading the same bytes again gives the same text.
#include "formats/location.h"
#include "locationio/pngtext.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr qint64 kLimit = 4096;

std::optional<QByteArray> Read(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadPngText(buffer, QByteArray(kLocationTextKey.data(), kLocationTextKey.size()), kLimit);
}
}

// QBuffer warns of every seek past its end, which a chunk's length may ask for.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QByteArray> text = Read(bytes);
    // Latin-1 text grows at most twice when it becomes UTF-8.
    if (text && text->size() > 2 * kLimit) {
        std::fprintf(stderr, "\nPNG TEXT FAULT: %lld bytes read past the limit\n", static_cast<long long>(text->size()));
        std::abort();
    }
    if (Read(bytes) != text) {
        std::fprintf(stderr, "\nPNG TEXT FAULT: the same bytes read twice differ\n");
        std::abort();
    }
    return 0;
}
