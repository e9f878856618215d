#include "pictureio/pictureout.h"

#include "deep/deepview.h"
#include "engine/engine.h"
#include "files/atomicwrite.h"
#include "files/destination.h"
#include "formats/textinput.h"
#include "locationio/locationfile.h"
#include "png/pngencoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <new>
#include <utility>

#include <sys/resource.h>

std::int64_t PngBytesBound(int width, int height)
{
    // Each row after its filter byte; deflate's stored blocks take 5 bytes per 65535, the
    // chunks, the text and the headers well under a megabyte.
    const std::int64_t raw = std::int64_t{height} * (1 + std::int64_t{3} * width);
    return raw + 5 * (raw / 65535 + 1) + (1 << 20);
}

namespace {
// A "Name:   1234 kB" line of a file under /proc, in bytes.
std::optional<std::int64_t> ProcKib(const QString& file, const QByteArray& name)
{
    QFile proc(file);
    if (!proc.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : proc.readAll().split('\n')) {
        if (!line.startsWith(name))
            continue;
        bool ok = false;
        const qint64 kib = line.mid(name.size()).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok)
            return std::int64_t{kib} * 1024;
    }
    return std::nullopt;
}
}

std::optional<std::int64_t> AvailableMemory()
{
    std::optional<std::int64_t> available = ProcKib(QStringLiteral("/proc/meminfo"), "MemAvailable:");
    // A limit on the address space (ulimit -v) comes first when it is tighter.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::int64_t used = ProcKib(QStringLiteral("/proc/self/status"), "VmSize:").value_or(0);
        const std::int64_t left = std::max<std::int64_t>(0, static_cast<std::int64_t>(limit.rlim_cur) - used);
        available = available ? std::min(*available, left) : left;
    }
    return available;
}

MemoryNeed PictureMemory(const PictureTask& task, int rows, int bandsInFlight)
{
    const std::int64_t picture = std::int64_t{task.width} * rows * 4;
    return {picture + PngBytesBound(task.width, rows) + RenderWorkingBytes(task, bandsInFlight), AvailableMemory()};
}

int BandsThatFit(const PictureTask& task, int rows, int threads)
{
    int bands = BandsInFlight(task, rows, threads);
    while (bands > 1 && !PictureMemory(task, rows, bands).Fits())
        --bands;
    return bands;
}

std::optional<QString> CheckRoom(const PictureTask& task, int rows, const QString& path, int bandsInFlight)
{
    const MemoryNeed memory = PictureMemory(task, rows, bandsInFlight);
    if (!memory.Fits())
        return QStringLiteral("a picture of %1 x %2 needs about %3 MB of memory, and %4 MB are available")
            .arg(task.width)
            .arg(rows)
            .arg(memory.needed >> 20)
            .arg(*memory.available >> 20);
    const std::int64_t encoded = PngBytesBound(task.width, rows);
    const QString folder = QFileInfo(path).absolutePath();
    if (auto fault = CheckFolderWritable(folder))
        return QStringLiteral("%1 cannot be written: %2").arg(path, *fault);
    const auto free = FreeBytesIn(folder);
    if (free && encoded > *free)
        return QStringLiteral("%1 may need up to %2 MB on the disk, and %3 MB are free there")
            .arg(path)
            .arg(encoded >> 20)
            .arg(*free >> 20);
    return std::nullopt;
}

std::optional<PictureTask> PictureOfLocation(const Location& location, int width, int height, int supersample)
{
    PictureTask task;
    task.width = width;
    task.height = height;
    task.supersample = supersample;
    task.count = location.count;
    task.colouring = location.colouring;
    const auto deep = ParseDeepView(location.scale, NegatedDecimal(location.centreRe), NegatedDecimal(location.centreIm));
    task.deep = deep ? DeepViewIfNeeded(*deep) : nullptr;
    if (task.deep) {
        task.view = RoundedView(*task.deep);
        return task;
    }
    const auto view = DoubleView(location);
    if (!view)
        return std::nullopt;
    task.view = *view;
    return task;
}

std::variant<std::vector<unsigned char>, QString> RenderPng(const PictureJob& job, const RenderControl& control,
                                                            PngTimes* times)
{
    QElapsedTimer clock;
    clock.start();
    QImage image(job.task.width, job.rows, QImage::Format_RGB32);
    if (image.isNull())
        return QStringLiteral("there is not enough memory for the picture");
    const bool complete = RenderPictureRows(
        job.task, job.firstRow, job.rows, control, [&](int first, int rows, const std::uint32_t* pixels) {
            for (int y = 0; y < rows; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(first - job.firstRow + y));
                const std::uint32_t* from = pixels + static_cast<std::size_t>(y) * job.task.width;
                for (int x = 0; x < job.task.width; ++x) {
                    const std::uint32_t c = from[x];  // 0x00BBGGRR
                    line[x] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                }
            }
        });
    if (!complete)
        return QStringLiteral("cancelled");
    if (times)
        times->renderMs = clock.restart();
    EmbedLocation(image, job.location);
    if (!job.tileText.isEmpty())
        image.setText(QStringLiteral("volutra-tile"), job.tileText);
    std::vector<PngText> texts;
    for (const QString& key : image.textKeys())
        texts.push_back({key.toStdString(), image.text(key).toStdString()});
    std::vector<unsigned char> png;
    try {
        const RgbRows rows{reinterpret_cast<const std::uint32_t*>(std::as_const(image).constBits()),
                           image.bytesPerLine() / 4, image.width(), image.height()};
        png = EncodePngRgb(rows, AllowedCpuCount(), texts);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("there is not enough memory to encode the picture");
    }
    if (times)
        times->encodeMs = clock.restart();
    return png;
}

std::optional<QString> RenderToPng(const PictureJob& job, const RenderControl& control, const QString& path,
                                   PngTimes* times)
{
    auto made = RenderPng(job, control, times);
    if (auto* fault = std::get_if<QString>(&made))
        return *fault;
    const auto& png = std::get<std::vector<unsigned char>>(made);
    QElapsedTimer clock;
    clock.start();
    auto fault = WriteFileAtomically(path, QByteArrayView(png.data(), static_cast<qsizetype>(png.size())));
    if (times)
        times->writeMs = clock.elapsed();
    return fault;
}
