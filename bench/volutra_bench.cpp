// Renders pictures without a window and prints how long each run took, with a checksum of
// the result so that runs of different engines can be compared.

#include "deep/deepengine.h"
#include "drawing/hilbert.h"
#include "drawing/koch.h"
#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/formula.h"
#include "app/explorationtools.h"
#include "app/form1.h"
#include "app/picturefile.h"
#include "render/renderjob.h"
#include "mandelbrot/form3.h"
#include "mandelbrot/juliapane.h"
#include "toolkit/picturebox.h"
#include "toolkit/startup.h"
#include "render/workerpool.h"
#include "toolkit/imagecanvas.h"
#include "colouring/palette.h"
#include "colouring/pointcolour.h"
#include "png/pngencoder.h"
#include "view/densergrid.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QBuffer>
#include <QTimer>
#include <QImageWriter>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <cmath>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kGridSize = 640;  // the program's grid: 641 x 641 points

enum class Figure { Mandelbrot, Koch, Hilbert };

struct Options {
    Figure figure = Figure::Mandelbrot;
    int order = 10;
    EngineKind engine = EngineKind::Fast;
    engine_detail::VectorIsa isa = engine_detail::VectorIsa::Auto;
    std::int32_t count = 1000;
    MandelbrotView view{0.5, 0.5, -0.2};
    int threads = 0;  // 0: all hardware threads
    int repeat = 1;
    // --formula: an escape-time formula instead of the Mandelbrot engines' own run.
    std::optional<Formula> formula;
    bool viewGiven = false;
    // --png: PNG encoders timed on the view's 8x export picture.
    bool png = false;
    // Views of any depth: --engine deep|mpfr, --view in arbitrary precision, --bits, --dump.
    std::optional<DeepEngineKind> deepEngine;
    std::optional<DeepView> deepView;
    long mpfrBits = 0;
    std::string dumpPath;
    // --julia-follow: seconds of pointer moves at 60 a second fed to the Julia preview.
    double followSeconds = 0;
    // --pool: the engine's threads come from a pool started once, as in the program.
    bool pool = false;
    // --draw: the program's whole Draw command, offscreen, from the press to the picture.
    bool draw = false;
    // --export K: the Kx export of the view, rendered in tiles and encoded as the program does.
    int exportDensity = 0;
    // --resample: the window's picture of the Draw's canvas, averaged as the workers average it.
    bool resample = false;
};

void PrintUsage()
{
    std::fputs("usage: volutra-bench [--engine reference|simd|fast|deep|mpfr] [--count N] [--view SCALE OFFX OFFY]\n"
               "                     [--threads N] [--pool] [--repeat K] [--isa auto|avx2|sse2|portable]\n"
               "                     [--bits N] [--dump FILE]\n"
               "       volutra-bench --figure koch|hilbert [--order N] [--repeat K]\n"
               "       volutra-bench --draw [--count N] [--repeat K]\n"
               "       volutra-bench --resample [--count N] [--repeat K]\n"
               "       volutra-bench --formula mandelbrot|julia|burning-ship|tricorn|multibrot3..multibrot8\n"
               "                     [--julia CX CY] [--engine reference|simd|fast] [--count N] [--view ...]\n"
               "       volutra-bench --png [--count N] [--view ...] [--threads N] [--repeat K]\n"
               "       volutra-bench --export 2|4|8 [--count N] [--view ...] [--threads N] [--repeat K]\n"
               "       volutra-bench --julia-follow SECONDS\n",
               stderr);
}

template <typename Value>
using Name = std::pair<std::string_view, Value>;

constexpr Name<EngineKind> kEngineNames[] = {
    {"reference", EngineKind::Reference}, {"simd", EngineKind::Simd}, {"fast", EngineKind::Fast}};
constexpr Name<DeepEngineKind> kDeepEngineNames[] = {{"deep", DeepEngineKind::Perturbation},
                                                      {"mpfr", DeepEngineKind::Mpfr}};
constexpr Name<engine_detail::VectorIsa> kIsaNames[] = {{"auto", engine_detail::VectorIsa::Auto},
                                                        {"avx2", engine_detail::VectorIsa::Avx2},
                                                        {"sse2", engine_detail::VectorIsa::Sse2},
                                                        {"portable", engine_detail::VectorIsa::Portable}};
constexpr Name<Formula> kFormulaNames[] = {
    {"mandelbrot", {FormulaKind::Mandelbrot}}, {"julia", {FormulaKind::Julia, 3, -0.8, 0.156}},
    {"burning-ship", {FormulaKind::BurningShip}}, {"tricorn", {FormulaKind::Tricorn}},
    {"multibrot3", {FormulaKind::Multibrot, 3}}, {"multibrot4", {FormulaKind::Multibrot, 4}},
    {"multibrot5", {FormulaKind::Multibrot, 5}}, {"multibrot6", {FormulaKind::Multibrot, 6}},
    {"multibrot7", {FormulaKind::Multibrot, 7}}, {"multibrot8", {FormulaKind::Multibrot, 8}}};
constexpr Name<Figure> kFigureNames[] = {
    {"koch", Figure::Koch}, {"hilbert", Figure::Hilbert}, {"mandelbrot", Figure::Mandelbrot}};

// The value a command-line word names, if it names one.
template <typename Value, std::size_t N>
std::optional<Value> Named(const Name<Value> (&names)[N], const char* word)
{
    for (const auto& [name, value] : names)
        if (name == word)
            return value;
    return std::nullopt;
}

const char* EngineName(EngineKind kind)
{
    for (const auto& [name, value] : kEngineNames)
        if (value == kind)
            return name.data();
    return "?";
}

std::optional<long long> ParseInteger(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> ParseDouble(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Fills options from the command line; false on anything it does not understand.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        auto value = [&](int n) -> char** {
            if (a + n >= argc)
                return nullptr;
            char** first = argv + a + 1;
            a += n;
            return first;
        };
        if (arg == "--engine" && a + 1 < argc && Named(kDeepEngineNames, argv[a + 1])) {
            options.deepEngine = Named(kDeepEngineNames, argv[++a]);
        } else if (arg == "--bits") {
            char** v = value(1);
            const auto n = v ? ParseInteger(v[0]) : std::nullopt;
            if (!n || *n < 2 || *n > (1 << 24))
                return false;
            options.mpfrBits = static_cast<long>(*n);
        } else if (arg == "--dump") {
            char** v = value(1);
            if (!v)
                return false;
            options.dumpPath = v[0];
        } else if (arg == "--engine") {
            char** v = value(1);
            const auto engine = v ? Named(kEngineNames, v[0]) : std::nullopt;
            if (!engine)
                return false;
            options.engine = *engine;
        } else if (arg == "--isa") {
            char** v = value(1);
            const auto isa = v ? Named(kIsaNames, v[0]) : std::nullopt;
            if (!isa)
                return false;
            options.isa = *isa;
        } else if (arg == "--figure") {
            char** v = value(1);
            const auto figure = v ? Named(kFigureNames, v[0]) : std::nullopt;
            if (!figure)
                return false;
            options.figure = *figure;
        } else if (arg == "--order") {
            char** v = value(1);
            const auto n = v ? ParseInteger(v[0]) : std::nullopt;
            if (!n || *n < 1 || *n > 14)
                return false;
            options.order = static_cast<int>(*n);
        } else if (arg == "--count") {
            char** v = value(1);
            const auto n = v ? ParseInteger(v[0]) : std::nullopt;
            if (!n || *n < 1 || *n > INT32_MAX)
                return false;
            options.count = static_cast<std::int32_t>(*n);
        } else if (arg == "--view") {
            char** v = value(3);
            if (!v)
                return false;
            // Any length and exponent; the double engines get the view rounded to doubles.
            options.deepView = ParseDeepView(v[0], v[1], v[2]);
            if (!options.deepView)
                return false;
            options.view = RoundedView(*options.deepView);
            options.viewGiven = true;
        } else if (arg == "--formula" || arg == "--julia") {
            // --julia sets c of a Julia set and implies --formula julia.
            char** v = value(arg == "--julia" ? 2 : 1);
            if (!v)
                return false;
            Formula formula = options.formula.value_or(Formula{FormulaKind::Julia, 3, -0.8, 0.156});
            if (arg == "--julia") {
                const auto jx = ParseDouble(v[0]);
                const auto jy = ParseDouble(v[1]);
                if (!jx || !jy)
                    return false;
                if (options.formula && options.formula->kind != FormulaKind::Julia) {
                    std::fprintf(stderr, "volutra-bench: --julia gives c of a Julia set; it does not go with another --formula\n");
                    return false;
                }
                formula.kind = FormulaKind::Julia;
                formula.juliaX = *jx;
                formula.juliaY = *jy;
            } else {
                const auto named = Named(kFormulaNames, v[0]);
                if (!named)
                    return false;
                if (options.formula && named->kind != FormulaKind::Julia) {
                    std::fprintf(stderr, "volutra-bench: --julia gives c of a Julia set; it does not go with --formula %s\n", v[0]);
                    return false;
                }
                const Formula julia = formula;
                formula = *named;
                if (options.formula && formula.kind == FormulaKind::Julia) {
                    formula.juliaX = julia.juliaX;
                    formula.juliaY = julia.juliaY;
                }
            }
            options.formula = formula;
        } else if (arg == "--julia-follow") {
            char** v = value(1);
            const auto seconds = v ? ParseDouble(v[0]) : std::nullopt;
            if (!seconds || !(*seconds > 0) || *seconds > 3600)
                return false;
            options.followSeconds = *seconds;
        } else if (arg == "--pool" || arg == "--draw") {
            (arg == "--pool" ? options.pool : options.draw) = true;
        } else if (arg == "--resample") {
            options.resample = true;
        } else if (arg == "--threads") {
            char** v = value(1);
            const auto n = v ? ParseInteger(v[0]) : std::nullopt;
            if (!n || *n < 1 || *n > 4096)
                return false;
            options.threads = static_cast<int>(*n);
        } else if (arg == "--png") {
            options.png = true;
        } else if (arg == "--export") {
            char** v = value(1);
            const auto n = v ? ParseInteger(v[0]) : std::nullopt;
            if (!n || (*n != 2 && *n != 4 && *n != 8))
                return false;
            options.exportDensity = static_cast<int>(*n);
        } else if (arg == "--repeat") {
            char** v = value(1);
            const auto n = v ? ParseInteger(v[0]) : std::nullopt;
            if (!n || *n < 1 || *n > 1000000)
                return false;
            options.repeat = static_cast<int>(*n);
        } else {
            return false;
        }
    }
    // Rounded to doubles, a view past their range has a scale of 0 and draws one point.
    if (options.viewGiven && !options.deepEngine && !std::isnormal(options.view.viewScale)) {
        std::fprintf(stderr, "volutra-bench: the view is past the precision of doubles; --engine deep or mpfr draws it\n");
        return false;
    }
    return true;
}

// 64-bit FNV-1a over the counts in column order, each as 4 little-endian bytes.
std::uint64_t Checksum(const std::vector<std::int32_t>& counts)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::int32_t count : counts) {
        const auto bits = static_cast<std::uint32_t>(count);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xFFu;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

// The counts as they are checksummed: 32-bit little-endian, column after column.
void DumpCounts(const std::string& path, const std::vector<std::int32_t>& counts)
{
    if (path.empty())
        return;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    std::vector<unsigned char> bytes(counts.size() * 4);
    for (std::size_t k = 0; k < counts.size(); ++k)
        for (int byte = 0; byte < 4; ++byte)
            bytes[4 * k + byte] = static_cast<unsigned char>(static_cast<std::uint32_t>(counts[k]) >> (8 * byte));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

// The deep engines: the same line, the view in as many digits as it has, the reference orbit apart.
int RunDeep(const Options& options)
{
    const int threads =
        options.threads > 0 ? options.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const DeepView view = options.deepView ? *options.deepView : DeepViewOf(options.view);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(kGridSize + 1) * (kGridSize + 1));
    for (int run = 0; run < options.repeat; ++run) {
        DeepStats stats;
        DeepJob job;
        job.view = &view;
        job.gridWidth = kGridSize;
        job.gridHeight = kGridSize;
        job.maxIterations = options.count;
        job.counts = counts.data();
        job.threads = threads;
        job.mpfrBits = options.mpfrBits;
        job.stats = &stats;

        const auto start = std::chrono::steady_clock::now();
        ComputeDeepIterations(*options.deepEngine, job);
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();

        const int digits = 17;
        std::printf("engine=%s threads=%d count=%" PRId32 " scale=%s offx=%s offy=%s ms=%.3f checksum=%016" PRIx64 "\n",
                    *options.deepEngine == DeepEngineKind::Mpfr ? "mpfr" : "deep", threads, options.count,
                    view.viewScale.Scientific(digits).c_str(), view.offsetX.Scientific(digits).c_str(),
                    view.offsetY.Scientific(digits).c_str(), ms, Checksum(counts));
        if (*options.deepEngine == DeepEngineKind::Perturbation)
            std::printf("# reference ms=%.3f length=%" PRId64 " bits=%ld deltas=%s tables ms=%.3f settled=%" PRId64
                        " rechecked=%" PRId64 "\n",
                        stats.referenceMs, stats.referenceLength, stats.bits, stats.floatExp ? "floatexp" : "double",
                        stats.tableMs, stats.settled, stats.rechecked);
        else
            std::printf("# bits=%ld\n", stats.bits);
        std::fflush(stdout);
    }
    DumpCounts(options.dumpPath, counts);
    return 0;
}

int RunMandelbrot(const Options& options)
{
    if (options.deepEngine)
        return RunDeep(options);
    const int threads = options.engine == EngineKind::Reference ? 1
                        : options.threads > 0                  ? options.threads
                                                               : AllowedCpuCount();
    std::vector<std::int32_t> counts(static_cast<std::size_t>(kGridSize + 1) * (kGridSize + 1));
    // The calling thread computes too: the pool adds the others.
    std::optional<WorkerPool> pool;
    if (options.pool)
        pool.emplace(std::max(threads - 1, 1));
    for (int run = 0; run < options.repeat; ++run) {
        ShortcutStats stats;
        EngineJob job;
        job.view = options.view;
        job.gridWidth = kGridSize;
        job.gridHeight = kGridSize;
        job.maxIterations = options.count;
        job.counts = counts.data();
        job.threads = threads;
        job.stats = &stats;
        if (pool)
            job.spread = [&pool](int count, const std::function<void()>& work) { pool->Spread(count, work); };

        const auto start = std::chrono::steady_clock::now();
        engine_detail::ComputeIterations(options.engine, job, options.isa);
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();

        std::printf("engine=%s threads=%d%s count=%" PRId32 " scale=%.17g offx=%.17g offy=%.17g ms=%.3f checksum=%016" PRIx64 "\n",
                    EngineName(options.engine), threads, pool ? " pool=yes" : "", options.count, options.view.viewScale, options.view.offsetX,
                    options.view.offsetY, ms, Checksum(counts));
        if (options.engine == EngineKind::Fast)
            std::printf("# shortcuts cardioid=%lld bulb=%lld realaxis=%lld periodic=%lld trapped=%lld\n",
                        stats.cardioid.load(), stats.bulb.load(), stats.realAxis.load(), stats.periodic.load(),
                        stats.trapped.load());
        std::fflush(stdout);
    }
    DumpCounts(options.dumpPath, counts);
    return 0;
}

// An escape-time formula over the program's grid: the reference engine or the vectorised one
// (simd and fast name the same), with the formula's home view unless --view gives one.
int RunFormula(const Options& options)
{
    const Formula& formula = *options.formula;
    const FormulaEngine engine = options.engine == EngineKind::Reference ? FormulaEngine::Reference : FormulaEngine::Vector;
    // sse2 and portable both name the baseline vectors of the formula kernel.
    const FormulaIsa isa = options.isa == engine_detail::VectorIsa::Avx2   ? FormulaIsa::Avx2
                           : options.isa == engine_detail::VectorIsa::Auto ? FormulaAutoIsa()
                                                                           : FormulaIsa::Baseline;
    const MandelbrotView view = options.viewGiven ? options.view : FormulaHomeView(formula);
    const int threads = engine == FormulaEngine::Reference ? 1
                        : options.threads > 0              ? options.threads
                                                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const char* name = "?";
    for (const auto& [word, value] : kFormulaNames)
        if (value.kind == formula.kind && (formula.kind != FormulaKind::Multibrot || value.power == formula.power))
            name = word.data();
    std::vector<std::int32_t> counts(static_cast<std::size_t>(kGridSize + 1) * (kGridSize + 1));
    for (int run = 0; run < options.repeat; ++run) {
        FormulaJob job;
        job.formula = formula;
        job.view = view;
        job.gridWidth = kGridSize;
        job.gridHeight = kGridSize;
        job.maxIterations = options.count;
        job.counts = counts.data();
        job.threads = threads;
        const auto start = std::chrono::steady_clock::now();
        ComputeFormula(engine, job, isa);
        const auto end = std::chrono::steady_clock::now();
        std::printf("formula=%s", name);
        if (formula.kind == FormulaKind::Julia)
            std::printf(" julia=%.17g,%.17g", formula.juliaX, formula.juliaY);
        std::printf(" engine=%s isa=%s threads=%d count=%" PRId32 " scale=%.17g offx=%.17g offy=%.17g ms=%.3f checksum=%016" PRIx64 "\n",
                    engine == FormulaEngine::Reference ? "reference" : "vector",
                    engine == FormulaEngine::Reference ? "none" : formula.kind == FormulaKind::Mandelbrot ? "fast" : isa == FormulaIsa::Avx2 ? "avx2" : "baseline",
                    threads, options.count, view.viewScale, view.offsetX, view.offsetY,
                    std::chrono::duration<double, std::milli>(end - start).count(), Checksum(counts));
        std::fflush(stdout);
    }
    DumpCounts(options.dumpPath, counts);
    return 0;
}

// Opens the main window (offscreen unless QT_QPA_PLATFORM says otherwise), draws the Mandelbrot
// set at count 200, opens the Julia pane and moves the pointer over the canvas 60 times a
// second along the main cardioid's edge, as mouse-move events through the window's own event
// handling; then reports how far the pane falls behind: at every move, how many moves newer
// the latest one sent is than the latest whose picture the pane shows.
int RunJuliaFollow(const Options& options)
{
    using Clock = std::chrono::steady_clock;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "volutra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    InitToolkit();
    Form1 form;
    form.show();
    form.Mandelbrot().Draw(QStringLiteral("200"));
    while (!form.Idle())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    form.findChild<QAction*>(QStringLiteral("mnuJuliaPane"))->trigger();
    JuliaPane& pane = form.Tools().Pane();
    auto* picture = form.findChild<PictureBox*>(QStringLiteral("Picture1"));

    const int moves = static_cast<int>(options.followSeconds * 60);
    std::vector<Clock::time_point> sent;
    std::vector<double> coarseMs, fineMs;  // from a move to its pictures
    QObject::connect(&pane, &JuliaPane::FrameShown, [&](quint64 sequence, int stage, bool last) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent[sequence - 1]).count();
        (stage == 0 ? coarseMs : fineMs).push_back(ms);
        if (last && sequence == static_cast<quint64>(moves))
            application.quit();
    });
    std::uint64_t worstLag = 0;
    long long lagging = 0;  // moves at which the previous one was not shown yet
    long long farBehind = 0;  // moves at which the pane was more than one move behind
    int firstFarBehind = 0;
    // The pane is open and painted before the pointer moves, as when it is opened from the menu.
    const auto start = Clock::now() + std::chrono::milliseconds(500);
    const auto period = std::chrono::microseconds(16667);
    int k = 0;
    std::function<void()> move = [&] {
        ++k;
        const std::uint64_t behind = pane.Requested() - pane.Shown();
        worstLag = std::max(worstLag, behind);
        lagging += behind > 0;
        farBehind += behind > 1;
        if (behind > 1 && firstFarBehind == 0)
            firstFarBehind = k;
        const double t = 2 * 3.14159265358979323846 * k / (60.0 * 4);  // once round in 4 s
        // Just outside the main cardioid: c = e^(it)/2 - e^(2it)/4, scaled out by 2 %, at its
        // place on the canvas of the designed view (scale 0.5, offsets 0.5 and -0.2).
        const double cx = 1.02 * (std::cos(t) / 2 - std::cos(2 * t) / 4);
        const double cy = 1.02 * (std::sin(t) / 2 - std::sin(2 * t) / 4);
        const double scale = double(picture->width()) / PictureBox::kScaleWidth;
        const QPointF at(((cx + 0.5) / 0.5 * 100 + 320) * scale, ((cy - 0.2) / 0.5 * 100 + 320) * scale);
        sent.push_back(Clock::now());
        QMouseEvent event(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &event);
        if (pane.Requested() != static_cast<std::uint64_t>(k)) {
            std::fprintf(stderr, "volutra-bench: move %d did not reach the Julia pane\n", k);
            application.exit(1);
            return;
        }
        if (k < moves) {
            const auto due = start + period * (k + 1);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
            QTimer::singleShot(std::max<long long>(0, wait), Qt::PreciseTimer, move);
        }
    };
    QTimer::singleShot(500, Qt::PreciseTimer, move);
    QTimer::singleShot(static_cast<int>(options.followSeconds * 1000) + 10000, &application, &QApplication::quit);
    if (application.exec() != 0)
        return 1;
    const double seconds = std::chrono::duration<double>(sent.back() - sent.front()).count();
    auto at = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * (v.size() - 1))];
    };
    std::printf("julia-follow moves=%d seconds=%.2f count=%d worst-lag-moves=%" PRIu64 " moves-with-previous-unshown=%lld"
                " moves-more-than-one-behind=%lld first-at=%d"
                " coarse-shown=%zu coarse-ms-median=%.2f coarse-ms-p99=%.2f coarse-ms-max=%.2f"
                " fine-shown=%zu fine-ms-median=%.2f\n",
                moves, seconds, JuliaPane::kCount, worstLag, lagging, farBehind, firstFarBehind, coarseMs.size(), at(coarseMs, 0.5), at(coarseMs, 0.99),
                at(coarseMs, 1.0), fineMs.size(), at(fineMs, 0.5));
    return 0;
}

// 64-bit FNV-1a over the canvas image's RGB32 pixels, row by row: the padding of a row does not count.
std::uint64_t ImageChecksum(const QImage& image)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = image.constScanLine(y);
        for (qsizetype byte = 0; byte < qsizetype{image.width()} * 4; ++byte) {
            hash ^= row[byte];
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

// Draws the curve on a canvas of the program's size, as the Draw command does, on this thread.
int RunCurve(const Options& options)
{
    ImageCanvas canvas(641, 695);
    for (int run = 0; run < options.repeat; ++run) {
        const auto start = std::chrono::steady_clock::now();
        canvas.Cls();
        if (options.figure == Figure::Koch) {
            DrawKoch(canvas, 0, 560, 470, 470, options.order);
        } else {
            const float margin = 2;
            const float step = (canvas.ScaleWidth() - 2 * margin) / static_cast<float>(std::pow(2.0, options.order) - 1);
            canvas.SetCurrentX(margin);
            canvas.SetCurrentY(margin);
            DrawHilbert(canvas, static_cast<std::int16_t>(options.order), step, 0);
        }
        const QImage& image = canvas.Image();
        const auto end = std::chrono::steady_clock::now();
        const double lines = options.figure == Figure::Koch ? std::pow(4.0, options.order - 1) : std::pow(4.0, options.order) - 1;
        std::printf("figure=%s order=%d lines=%.0f ms=%.3f checksum=%016" PRIx64 "\n",
                    options.figure == Figure::Koch ? "koch" : "hilbert", options.order, lines,
                    std::chrono::duration<double, std::milli>(end - start).count(), ImageChecksum(image));
        std::fflush(stdout);
    }
    return 0;
}

// The view's 8x export picture (5121 x 5121 points) as the export colours it, encoded as
// PNG by Qt's writer at its default and at its fastest compression and by the program's
// encoder on --threads threads; each file is decoded again and compared with the picture.
int RunPng(const Options& options)
{
    const int threads = options.threads > 0 ? options.threads : AllowedCpuCount();
    const DenseGrid grid = DenserGrid(options.view, kGridSize, kGridSize, 8);
    const int columns = grid.gridWidth + 1;
    const int rows = grid.gridHeight + 1;
    std::vector<std::int32_t> counts(static_cast<std::size_t>(columns) * rows);
    EngineJob job;
    job.view = grid.view;
    job.gridWidth = grid.gridWidth;
    job.gridHeight = grid.gridHeight;
    job.maxIterations = options.count;
    job.counts = counts.data();
    job.threads = threads;
    ComputeIterations(EngineKind::Fast, job);
    std::vector<std::uint32_t> palette(static_cast<std::size_t>(options.count) + 1);
    // The program's steps of red, green and blue.
    BuildPalette(palette.data(), options.count, 19, 5, 11);
    QImage picture(columns, rows, QImage::Format_RGB32);
    for (int j = 0; j < rows; ++j) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(j));
        for (int i = 0; i < columns; ++i)
            line[i] = ToArgb(PointColour(counts[static_cast<std::size_t>(i) * rows + j], options.count, palette.data()));
    }

    const auto encoders = {"qt-default", "qt-fastest", "strips"};
    for (int run = 0; run < options.repeat; ++run)
        for (const std::string_view encoder : encoders) {
            QByteArray bytes;
            const auto start = std::chrono::steady_clock::now();
            if (encoder == "strips") {
                const RgbRows source{reinterpret_cast<const std::uint32_t*>(picture.constBits()),
                                     picture.bytesPerLine() / 4, columns, rows};
                const std::vector<unsigned char> png = EncodePngRgb(source, threads);
                bytes = QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
            } else {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter writer(&buffer, "png");
                // Quality 90 and above is zlib level 0 (stored), 89 level 1.
                if (encoder == "qt-fastest")
                    writer.setQuality(89);
                writer.write(picture);
            }
            const auto end = std::chrono::steady_clock::now();
            const bool same = QImage::fromData(bytes, "png").convertToFormat(QImage::Format_RGB32) == picture;
            std::printf("png=%.*s threads=%d count=%" PRId32 " scale=%.17g offx=%.17g offy=%.17g ms=%.1f bytes=%lld same=%s\n",
                        static_cast<int>(encoder.size()), encoder.data(), encoder == "strips" ? threads : 1, options.count,
                        options.view.viewScale, options.view.offsetX, options.view.offsetY,
                        std::chrono::duration<double, std::milli>(end - start).count(),
                        static_cast<long long>(bytes.size()), same ? "yes" : "NO");
            std::fflush(stdout);
        }
    return 0;
}

// The view's export at the density, as File > Export makes it: the render in 64 x 64 tiles on
// a pool of --threads threads, then the PNG encoder on the CPUs the process may use (pin it
// with taskset to as many); ms is the whole, from the start of the render to the file in memory.
int RunExport(const Options& options)
{
    const int threads = options.threads > 0 ? options.threads : AllowedCpuCount();
    const DenseGrid grid = DenserGrid(options.view, kGridSize, kGridSize, options.exportDensity);
    auto palette = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(std::max(options.count, 0)) + 1);
    BuildPalette(palette->data(), options.count, 19, 5, 11);
    RenderTask task;
    task.view = grid.view;
    task.gridWidth = grid.gridWidth;
    task.gridHeight = grid.gridHeight;
    task.maxIterations = options.count;
    task.palette = palette;
    task.layout = RenderLayout::Tiles;
    WorkerPool pool(threads);
    for (int run = 0; run < options.repeat; ++run) {
        const auto start = std::chrono::steady_clock::now();
        QImage picture(grid.gridWidth + 1, grid.gridHeight + 1, QImage::Format_RGB32);
        RenderJob job(task, reinterpret_cast<std::uint32_t*>(picture.bits()), picture.bytesPerLine() / 4);
        job.Run(pool, threads);
        const auto rendered = std::chrono::steady_clock::now();
        const std::optional<QByteArray> png = EncodePng(picture);
        const auto end = std::chrono::steady_clock::now();
        if (!png)
            throw std::runtime_error("the picture could not be encoded");
        const auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
        std::printf("export=%dx size=%dx%d threads=%d count=%" PRId32 " ms=%.1f render_ms=%.1f engine_ms=%.1f png_ms=%.1f bytes=%lld checksum=%016" PRIx64 "\n",
                    options.exportDensity, picture.width(), picture.height(), threads, options.count, ms(start, end),
                    ms(start, rendered), job.EngineMs(), ms(rendered, end), static_cast<long long>(png->size()),
                    ImageChecksum(picture));
        std::fflush(stdout);
    }
    return 0;
}

// The window's picture of the canvas that the form's Draw at the count leaves, made again and
// again as the workers make it (rows not kept), on this thread alone.
int RunResample(const Options& options, Form1& form)
{
    form.Mandelbrot().Draw(QString::number(options.count));
    while (!form.Idle())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto* picture = form.findChild<PictureBox*>(QStringLiteral("Picture1"));
    const QImage canvas = picture->Canvas().Image();
    QImage screen(picture->ScreenSize(), QImage::Format_RGB32);
    AreaAverager averager;
    averager.KeepRows(false);
    const BasicPixelRows<const std::uint32_t> source{reinterpret_cast<const std::uint32_t*>(canvas.constBits()),
                                                     canvas.width(), canvas.height(), canvas.bytesPerLine() / 4};
    const PixelRows target{reinterpret_cast<std::uint32_t*>(screen.bits()), screen.width(), screen.height(),
                           screen.bytesPerLine() / 4};
    for (int run = 0; run < options.repeat; ++run) {
        const auto start = std::chrono::steady_clock::now();
        averager.Resample(source, target);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("resample count=%" PRId32 " from=%dx%d to=%dx%d ms=%.3f checksum=%016" PRIx64 "\n", options.count,
                    canvas.width(), canvas.height(), screen.width(), screen.height(), ms, ImageChecksum(screen));
        std::fflush(stdout);
    }
    return 0;
}

// The Draw command of the program's main window at the count, offscreen: from the press of
// Draw to the finished picture painted in the window. engine_ms is the engine alone on the
// same threads just before, render_ms the workers' part of the Draw (engine and colours). With
// --resample, the averaging of the canvas a Draw leaves instead.
int RunDraw(const Options& options, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitToolkit();
    Form1 form;
    form.show();
    QCoreApplication::processEvents();
    if (options.resample)
        return RunResample(options, form);
    auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
    const int mandelbrot = combo->findText(QStringLiteral("Множество Мандельброта"));
    combo->setCurrentIndex(mandelbrot);
    emit combo->activated(mandelbrot);
    form.MandelbrotDialog().findChild<QLineEdit*>(QStringLiteral("txtCountColors"))->setText(QString::number(options.count));
    auto* draw = form.findChild<QPushButton*>(QStringLiteral("cmdDraw"));
    auto* picture = form.findChild<PictureBox*>(QStringLiteral("Picture1"));
    const int threads = form.Mandelbrot().Service().Threads();

    WorkerPool pool(std::max(threads - 1, 1));
    std::vector<std::int32_t> counts(static_cast<std::size_t>(kGridSize + 1) * (kGridSize + 1));
    for (int run = 0; run < options.repeat; ++run) {
        EngineJob job;
        job.view = {0.5, 0.5, -0.2};
        job.gridWidth = kGridSize;
        job.gridHeight = kGridSize;
        job.maxIterations = options.count;
        job.counts = counts.data();
        job.threads = threads;
        job.spread = [&pool](int count, const std::function<void()>& work) { pool.Spread(count, work); };
        const auto engineStart = std::chrono::steady_clock::now();
        ComputeIterations(EngineKind::Fast, job);
        const double engineMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - engineStart).count();

        QElapsedTimer clock;
        clock.start();
        draw->click();
        while (!form.Idle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        picture->repaint();
        const double ms = clock.nsecsElapsed() / 1e6;
        std::printf("draw count=%" PRId32 " threads=%d ms=%.3f engine_ms=%.3f render_ms=%.3f ratio=%.2f checksum=%016" PRIx64 "\n",
                    options.count, threads, ms, engineMs, form.Mandelbrot().Service().LastEngineMs(), ms / engineMs,
                    ImageChecksum(picture->Canvas().Image()));
        std::fflush(stdout);
    }
    return 0;
}

// One picture kind per run; the options say which.
int Run(const Options& options)
{
    if (options.png)
        return RunPng(options);
    if (options.exportDensity > 0)
        return RunExport(options);
    if (options.followSeconds > 0)
        return RunJuliaFollow(options);
    if (options.formula)
        return RunFormula(options);
    return options.figure == Figure::Mandelbrot ? RunMandelbrot(options) : RunCurve(options);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return 2;
    }
    try {
        if (options.draw || options.resample)
            return RunDraw(options, argc, argv);
        return Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "volutra-bench: %s\n", e.what());
        return 1;
    }
}
