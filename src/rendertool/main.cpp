// volutra-render: Mandelbrot pictures and zoom videos from the command line, without a display.

#include "colouring/builtingradients.h"
#include "deep/deepengine.h"
#include "formats/ggr.h"
#include "locationio/locationfile.h"
#include "picture/renderoptions.h"
#include "pictureio/pictureout.h"
#include "pictureio/video.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {
std::atomic<bool> cancelled{false};

extern "C" void OnSignal(int) { cancelled = true; }

void Print(const QString& text) { std::fprintf(stderr, "volutra-render: %s\n", text.toLocal8Bit().constData()); }

std::optional<Location> Load(const QString& path)
{
    auto result = ReadLocationFile(path);
    if (auto* fault = std::get_if<LocationFileFault>(&result)) {
        Print(DescribeLocationFileFault(path, *fault));
        return std::nullopt;
    }
    return std::get<Location>(result);
}

// --count, --mode and --gradient over the location's own; the reason when they cannot be.
std::optional<QString> ApplyOverrides(const RenderOptions& options, Location& location)
{
    if (options.count)
        location.count = *options.count;
    if (options.mode)
        location.colouring.mode = *options.mode == "smooth" ? ColourMode::Smooth : ColourMode::Bands;
    if (!options.gradient)
        return std::nullopt;
    if (const Gradient* builtIn = FindBuiltInGradient(*options.gradient)) {
        location.colouring.gradient = *builtIn;
        return std::nullopt;
    }
    const QString path = QString::fromStdString(*options.gradient);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("--gradient %1 is neither a built-in gradient nor a file that can be read: %2")
            .arg(path, file.errorString());
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxGgrBytes) + 1);
    auto gradient = ReadGgr(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (auto* fault = std::get_if<ParseFault>(&gradient))
        return QStringLiteral("%1 is not a gradient file: %2").arg(path, QString::fromStdString(DescribeFault(*fault)));
    location.colouring.gradient = std::get<Gradient>(gradient);
    return std::nullopt;
}

std::optional<MandelbrotView> ViewOf(const Location& location, const QString& name)
{
    auto view = DoubleView(location);
    if (!view)
        Print(QStringLiteral("%1: the view lies beyond the range of doubles, which this renderer needs").arg(name));
    return view;
}

class Progress {
public:
    Progress(bool quiet, QString what, int total) : quiet_(quiet), what_(std::move(what)), total_(total) {}
    void operator()(int done)
    {
        const int percent = total_ > 0 ? static_cast<int>(std::int64_t{done} * 100 / total_) : 100;
        if (quiet_ || percent / 10 == shown_ / 10)
            return;
        shown_ = percent;
        Print(QStringLiteral("%1: %2%").arg(what_).arg(percent));
    }

private:
    bool quiet_;
    QString what_;
    int total_;
    int shown_ = -10;
};

int RenderStill(const RenderOptions& options, const Location& location, const PictureTask& task)
{
    PictureJob job;
    job.task = task;
    if (auto fault = PictureFault(job.task)) {
        Print(QString::fromStdString(*fault));
        return 1;
    }
    job.location = location;
    const RowSpan span = TileRows(options.height, options.tile, options.tiles);
    job.firstRow = span.first;
    job.rows = span.count;
    if (options.tiles > 0)
        job.tileText = QStringLiteral("%1/%2 of %3x%4, rows %5 to %6")
                           .arg(options.tile)
                           .arg(options.tiles)
                           .arg(options.width)
                           .arg(options.height)
                           .arg(span.first)
                           .arg(span.first + span.count - 1);
    const QString output = QString::fromStdString(options.output);
    const int bands = BandsThatFit(job.task, job.rows, options.threads);
    if (auto fault = CheckRoom(job.task, job.rows, output, bands)) {
        Print(*fault);
        return 1;
    }
    Progress progress(options.quiet, output, job.rows);
    RenderControl control;
    control.threads = options.threads;
    control.bandsInFlight = bands;
    control.cancel = &cancelled;
    control.progress = [&](int done) { progress(done); };
    if (job.task.deep) {
        const std::string refusal = DeepRenderRefusal(*job.task.deep, job.task.count);
        if (!refusal.empty()) {
            Print(QString::fromStdString(refusal));
            return 1;
        }
    }
    PngTimes times;
    std::optional<QString> failed;
    try {
        failed = RenderToPng(job, control, output, &times);
    } catch (const DeepRenderRefused& refused) {
        failed = QString::fromUtf8(refused.what());
    } catch (const std::bad_alloc&) {
        failed = QStringLiteral("there is not enough memory");
    }
    if (auto fault = failed) {
        Print(QStringLiteral("%1 not written: %2").arg(output, *fault));
        return cancelled ? 130 : 1;
    }
    if (!options.quiet)
        Print(QStringLiteral("%1 written: rendered in %2 s, encoded in %3 s, written in %4 s")
                  .arg(output)
                  .arg(times.renderMs / 1000.0, 0, 'f', 2)
                  .arg(times.encodeMs / 1000.0, 0, 'f', 2)
                  .arg(times.writeMs / 1000.0, 0, 'f', 2));
    return 0;
}
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const auto read = ReadRenderOptions(arguments);
    if (const auto* fault = std::get_if<std::string>(&read)) {
        Print(QString::fromStdString(*fault));
        std::fputs("Try 'volutra-render --help'.\n", stderr);
        return 2;
    }
    const RenderOptions& options = std::get<RenderOptions>(read);
    if (options.help) {
        std::fputs(RenderUsage().c_str(), stdout);
        return 0;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Location location;
    if (options.view) {
        location = *options.view;
    } else {
        const auto loaded = Load(QString::fromStdString(options.location));
        if (!loaded)
            return 1;
        location = *loaded;
    }
    if (auto fault = ApplyOverrides(options, location)) {
        Print(*fault);
        return 1;
    }
    const QString name = QString::fromStdString(options.location.empty() ? "--view" : options.location);
    const auto task = PictureOfLocation(location, options.width, options.height, options.supersample);
    if (!task) {
        Print(QStringLiteral("%1: the view lies beyond the range of doubles, which this renderer needs").arg(name));
        return 1;
    }
    if (options.video.empty())
        return RenderStill(options, location, *task);
    if (task->deep) {
        Print(QStringLiteral("%1: a video needs a view that doubles draw exactly; this one is deeper").arg(name));
        return 1;
    }

    VideoJob video;
    video.to = task->view;
    video.location = location;
    if (!options.from.empty()) {
        const auto from = Load(QString::fromStdString(options.from));
        if (!from)
            return 1;
        const auto fromView = ViewOf(*from, QString::fromStdString(options.from));
        if (!fromView)
            return 1;
        video.from = *fromView;
    }
    video.width = options.width;
    video.height = options.height;
    video.supersample = options.supersample;
    video.fps = options.fps;
    video.frames = VideoFrames(options);
    video.folder = QString::fromStdString(options.video);
    video.mp4 = options.output.empty() ? QString() : QString::fromStdString(options.output);
    RenderControl control;
    control.threads = options.threads;
    control.cancel = &cancelled;
    return RunVideo(video, control, options.quiet,
                    [](const QString& text) { Print(text); });
}
