#include "mandelbrot/session.h"

#include "colouring/palette.h"
#include "deep/deepengine.h"
#include "drawing/colour.h"
#include "entry/numberentry.h"
#include "formats/textinput.h"
#include "mandelbrot/viewreadout.h"
#include "toolkit/messagebox.h"
#include "toolkit/picturebox.h"
#include "toolkit/shownpicture.h"
#include "view/densergrid.h"
#include "view/measure.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {
const QString kMessageTitle = QStringLiteral("Volutra's curve...");
const QString kExportTitle = QStringLiteral("Volutra's curves...");
constexpr std::int16_t kGrid = 640;
constexpr std::int16_t kRedStep = 19;
constexpr std::int16_t kGreenStep = 5;
constexpr std::int16_t kBlueStep = 11;
// Only renders that take longer than a moment show their progress.
constexpr qint64 kProgressAfterMs = 300;
}

// The whole picture of a Draw made on the workers, in pixels of its own that live as long as
// the render does.
struct MandelbrotSession::PictureAhead final : FinishedPicture {
    QImage canvasImage;
    QImage screenImage;
};

namespace {
// A cache line's bytes: the canvas's rows start on one, so that each block of sixteen columns
// that a worker writes into a row fills one line whole and shares none with the next block.
constexpr qsizetype kLine = 64;

// Pixels whose rows start on cache lines, padded with zeros: a view of an image a line wider,
// from its first byte on a line. Its pixels come from where every image's do: pixels set
// aside for alignment alone were not given back to the system as readily.
QImage LineAlignedImage(QSize size, QImage::Format format)
{
    const qsizetype stride = (qsizetype{size.width()} * 4 + kLine - 1) / kLine * kLine;
    auto block = std::make_unique<QImage>(static_cast<int>((stride + kLine) / 4), size.height(), format);
    if (block->isNull() || block->bytesPerLine() % kLine != 0)
        return {};
    block->fill(0);
    const auto address = reinterpret_cast<std::uintptr_t>(block->bits());
    uchar* first = block->bits() + (kLine - address % kLine) % kLine;
    const qsizetype bytesPerLine = block->bytesPerLine();
    return QImage(first, size.width(), size.height(), bytesPerLine, format,
                  [](void* image) { delete static_cast<QImage*>(image); }, block.release());
}

PixelRows RowsOf(QImage& image)
{
    return {reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(), image.bytesPerLine() / 4};
}
}

// A render under way. Whatever ends it, its destruction gives the window back its idle
// state: the progress bar hidden and the colour count enabled again.
class MandelbrotSession::ActiveRender {
public:
    ActiveRender(MandelbrotSession& session, RenderCause cause) : cause(cause), session_(session)
    {
        clock.start();
        emit session_.RenderingChanged(true);
    }
    ~ActiveRender()
    {
        session_.panel_.progress->hide();
        emit session_.RenderingChanged(false);
    }
    ActiveRender(const ActiveRender&) = delete;
    ActiveRender& operator=(const ActiveRender&) = delete;

    const RenderCause cause;
    std::uint64_t generation = 0;
    QElapsedTimer clock;
    // A Draw's picture made on the workers, and the canvas's version once erased for it: the
    // picture is shown when nothing else has changed the canvas since.
    std::shared_ptr<PictureAhead> ahead;
    std::optional<std::uint64_t> erasedVersion;

private:
    MandelbrotSession& session_;
};

struct MandelbrotSession::ActiveExport {
    std::uint64_t generation = 0;
    QString path;
    int columns = 0;
    int rows = 0;
    std::unique_ptr<QProgressDialog> progress;
};

MandelbrotSession::MandelbrotSession(QWidget* window, const MandelbrotPanel& panel, ShownPicture& shown)
    : window_(window), panel_(panel), shown_(shown)
{
    connect(&service_, &RenderService::ColumnsFinished, this, &MandelbrotSession::ColumnsFinished);
    connect(&service_, &RenderService::Progress, this, &MandelbrotSession::Progress);
    connect(&service_, &RenderService::Finished, this, &MandelbrotSession::Finished);
    // The screen's pixels of a finished picture are remade on the workers the render has left.
    panel_.picture->SetResampleSpread([this](int count, const std::function<void()>& work) { service_.Spread(count, work); },
                                      service_.Threads());
}

MandelbrotSession::~MandelbrotSession()
{
    // The window is going: nothing of a render that still runs is told to it any more.
    disconnect(&service_, nullptr, this, nullptr);
    panel_.picture->SetResampleSpread({}, 1);
    disconnect(this, nullptr, nullptr, nullptr);
    service_.Cancel();
}

const std::vector<std::uint32_t>& MandelbrotSession::Palette() const
{
    static const std::vector<std::uint32_t> kNone;
    return palette_ ? *palette_ : kNone;
}

QString MandelbrotSession::Text(ExtraText text) const
{
    return ExtraTextIn(language_, text);
}

void MandelbrotSession::Refuse(const QString& message)
{
    ShowMessage(window_, message, MessageIcon::Error, kMessageTitle);
}

void MandelbrotSession::Draw(const QString& countText)
{
    const std::optional<std::int32_t> count = ReadInt32(countText.toStdString());
    if (!count || *count > kMaxColourCount) {
        Refuse(QStringLiteral("Count Color too large: at most %1!").arg(kMaxColourCount));
        return;
    }
    // The erased canvas is painted only if the first columns are slow to come.
    panel_.picture->HoldRepaint(RenderService::kColumnsIntervalMs);
    SetView(WithDrawnScale(view_));
    gridWidth_ = kGrid;
    gridHeight_ = kGrid;
    colourCount_ = *count;
    if (colourCount_ == 0) {
        EraseForDraw();
        history_.Clear();
        emit HistoryChanged();
        panel_.picture->ReleaseRepaint();
        Refuse(QStringLiteral("Count Color = 0!"));
        return;
    }
    maxIterations_ = colourCount_;
    BuildDesignedPalette();
    ZoomState drawn = DrawnView(view_.totalZoom);
    if (formula_.kind != FormulaKind::Mandelbrot)
        drawn.view = FormulaHomeView(formula_);
    SetView(drawn);
    shownFormula_ = formula_;
    zoomBase_ = kDrawZoomBase;
    Render(RenderCause::Draw);
    // While the workers start on it: its columns reach the canvas only after this call.
    EraseForDraw();
    if (render_ && render_->ahead)
        render_->erasedVersion = panel_.picture->Canvas().Version();
}

void MandelbrotSession::EraseForDraw()
{
    // What was shown goes: the canvas is erased in place instead of in new pixels.
    shown_.Forget();
    panel_.picture->Canvas().Cls();
}

void MandelbrotSession::BuildDesignedPalette()
{
    // count + 1 entries: entry n colours a point that escapes after n iterations. A table
    // that a render still reads is left to it.
    const std::size_t entries = static_cast<std::size_t>(std::max(colourCount_, 0)) + 1;
    if (!palette_ || palette_.use_count() > 1)
        palette_ = std::make_shared<std::vector<std::uint32_t>>(entries, 0);
    else if (palette_->size() < entries)
        palette_->resize(entries, 0);
    BuildPalette(palette_->data(), colourCount_, kRedStep, kGreenStep, kBlueStep);
}

void MandelbrotSession::SetColouring(const Colouring& colouring)
{
    colouring_ = std::make_shared<Colouring>(colouring);
    Recolour();
}

// The continuous count is that of the Mandelbrot set's loop: other formulas stay in bands.
std::shared_ptr<const Colouring> MandelbrotSession::UsableColouring() const
{
    // Deep views too: the continuous count is worked out again in doubles.
    if ((shownFormula_.kind == FormulaKind::Mandelbrot && !Deep()) || colouring_->mode == ColourMode::Bands)
        return colouring_;
    auto bands = std::make_shared<Colouring>(*colouring_);
    bands->mode = ColourMode::Bands;
    return bands;
}

void MandelbrotSession::Recolour()
{
    if (!kept_ || Busy() || !MandelbrotShown() || kept_->Columns() != gridWidth_ + 1 ||
        kept_->Rows() != gridHeight_ + 1 || !palette_ ||
        palette_->size() < static_cast<std::size_t>(std::max(kept_->MaxIterations(), 1)))
        return;
    const std::shared_ptr<const Colouring> colouring = UsableColouring();
    const bool smooth = colouring->mode == ColourMode::Smooth;
    if (smooth)
        kept_->ComputeAllFractions();
    const PointColourer colour(*colouring, kept_->MaxIterations(), palette_->data());
    std::vector<std::uint32_t> colours(static_cast<std::size_t>(kept_->Columns()) * kept_->Rows());
    for (int i = 0; i < kept_->Columns(); ++i)
        kept_->ColourColumn(i, colour, smooth, colours.data() + static_cast<std::size_t>(i) * kept_->Rows());
    panel_.picture->Canvas().PutColumns(0, kept_->Columns(), colours.data(), kept_->Rows());
    shown_.RecordMandelbrot(panel_.picture->Canvas().Image());
}

std::optional<Location> MandelbrotSession::CurrentLocation() const
{
    // A location is a place in the Mandelbrot set.
    if (!HasView() || shownFormula_.kind != FormulaKind::Mandelbrot)
        return std::nullopt;
    Location location = LocationOfView(view_.view, maxIterations_, view_.totalZoom, *colouring_);
    if (Deep()) {
        // Every bit of the view, in decimals that read back to it.
        const int digits = static_cast<int>(DeepViewBits(exact_.view) * 0.30103) + 3;
        BigFloat centre = exact_.view.offsetX;
        mpfr_neg(centre.get(), centre.get(), MPFR_RNDN);
        location.centreRe = centre.Scientific(digits);
        centre = exact_.view.offsetY;
        mpfr_neg(centre.get(), centre.get(), MPFR_RNDN);
        location.centreIm = centre.Scientific(digits);
        location.scale = exact_.view.viewScale.Scientific(20);
    }
    return location;
}

std::optional<QString> MandelbrotSession::GoTo(const Location& location)
{
    // Deep locations keep every digit; the others are the doubles they always were.
    std::optional<DeepView> deep =
        ParseDeepView(location.scale, NegatedDecimal(location.centreRe), NegatedDecimal(location.centreIm));
    if (deep && BeyondDeepestScale(deep->viewScale))
        return Text(ExtraText::LocationTooDeep).arg(QString::fromLatin1(kDeepestScale.data(), kDeepestScale.size()));
    if (deep && (DoubleEnginesSuffice(*deep) || BeyondDoubleRange(*deep, kGrid, kGrid)))
        deep.reset();
    const std::optional<MandelbrotView> view = DoubleView(location);
    if (!view && !deep)
        return Text(ExtraText::LocationBeyondDoubles);
    if (deep && location.count >= 1 && location.count <= kMaxColourCount) {
        const DeepMemory memory = DeepMemoryFor(*deep, location.count);
        if (!memory.Fits())
            return Text(ExtraText::DeepNoMemory)
                .arg(QString::number(memory.needed >> 20), QString::number(memory.available >> 20));
    }
    if (location.count < 1 || location.count > kMaxColourCount)
        return Text(ExtraText::LocationCountTooLarge).arg(kMaxColourCount);
    if (auto fault = ColouringFault(location.colouring))
        return QString::fromStdString(*fault);
    if (Busy())
        service_.Cancel();
    gridWidth_ = kGrid;
    gridHeight_ = kGrid;
    colourCount_ = location.count;
    maxIterations_ = location.count;
    BuildDesignedPalette();
    colouring_ = std::make_shared<Colouring>(location.colouring);
    formula_ = Formula{FormulaKind::Mandelbrot};
    shownFormula_ = formula_;
    if (deep)
        SetView(DeepZoomState{*deep, location.zoomTotal});
    else
        SetView(ZoomState{*view, location.zoomTotal});
    zoomBase_ = kDrawZoomBase;
    Render(RenderCause::Location);
    emit LocationTaken();
    return std::nullopt;
}

void MandelbrotSession::Click(int button, float x, float y, const QString& zoomText)
{
    const std::optional<std::int16_t> factor = ReadInt16(zoomText.toStdString());
    if (!factor) {
        Refuse(QStringLiteral("z00m out of range: -32768 to 32767!"));
        return;
    }
    zoomFactor_ = *factor;
    // Before a Mandelbrot Draw has set up a view there is nothing to zoom.
    if ((button != 1 && button != 2) || zoomFactor_ == 0 || zoomBase_ == 0)
        return;
    if (shownFormula_.kind == FormulaKind::Mandelbrot && MandelbrotShown())
        lastClicked_ = PointAt(view_.view, gridWidth_, gridHeight_, x, y);
    if (shownFormula_.kind != FormulaKind::Mandelbrot) {
        // The other formulas have double engines only: their views stay in the double range.
        const auto outcome = ZoomAt(view_, zoomBase_, gridWidth_, gridHeight_, button, zoomFactor_, x, y);
        if (const auto* refusal = std::get_if<ZoomRefusal>(&outcome)) {
            Refuse(*refusal == ZoomRefusal::TotalOutOfRange
                       ? QStringLiteral("Total z00m out of range: -32768 to 32767!")
                       : QStringLiteral("z00m refused: the view would leave the range of double numbers!"));
            return;
        }
        SetView(std::get<ZoomState>(outcome));
        Render(RenderCause::Click);
        return;
    }
    const auto outcome = DeepZoomAt(exact_, zoomBase_, gridWidth_, gridHeight_, button, zoomFactor_, x, y);
    if (const auto* refusal = std::get_if<DeepZoomRefusal>(&outcome)) {
        Refuse(*refusal == DeepZoomRefusal::TotalOutOfRange ? QStringLiteral("Total z00m out of range: -32768 to 32767!")
               : *refusal == DeepZoomRefusal::ViewOutOfRange
                   ? QStringLiteral("z00m refused: the view would leave the range of double numbers!")
                   : Text(ExtraText::ZoomTooDeep).arg(QString::fromLatin1(kDeepestScale.data(), kDeepestScale.size())));
        return;
    }
    const DeepZoomState& next = std::get<DeepZoomState>(outcome);
    // The reference orbit is sized before anything changes: a view that would not fit is refused.
    if (!DoubleEnginesSuffice(next.view)) {
        const DeepMemory memory = DeepMemoryFor(next.view, maxIterations_);
        if (!memory.Fits()) {
            Refuse(Text(ExtraText::DeepNoMemory)
                       .arg(QString::number(memory.needed >> 20), QString::number(memory.available >> 20)));
            return;
        }
    }
    SetView(next);
    Render(RenderCause::Click);
}

bool MandelbrotSession::Movable() const
{
    return zoomBase_ != 0 && !export_ && (render_ != nullptr || MandelbrotShown());
}

void MandelbrotSession::Wheel(float x, float y, double angleDelta)
{
    if (!Movable() || angleDelta == 0 || !std::isfinite(angleDelta))
        return;
    if (!wheelClock_.isValid() || wheelClock_.elapsed() > kWheelGestureMs)
        wheelEntry_ = false;
    wheelClock_.restart();
    const double factor = WheelZoomFactor(angleDelta);
    // Grid point i lies at the middle of canvas pixel i.
    QTransform picture;
    picture.translate(x + 0.5, y + 0.5).scale(factor, factor).translate(-(x + 0.5), -(y + 0.5));
    if (shownFormula_.kind != FormulaKind::Mandelbrot) {
        const auto outcome = ScaleAbout(view_, gridWidth_, gridHeight_, factor, x, y);
        if (const auto* state = std::get_if<ZoomState>(&outcome))
            MoveTo(DeepZoomState{DeepViewOf(state->view), state->totalZoom}, RenderCause::Wheel, picture);
        else
            MoveTo(DeepZoomRefusal::ViewOutOfRange, RenderCause::Wheel, picture);
        return;
    }
    MoveTo(DeepScaleAbout(exact_, gridWidth_, gridHeight_, factor, x, y), RenderCause::Wheel, picture);
}

void MandelbrotSession::Drag(float dx, float dy)
{
    if (!Movable() || (dx == 0 && dy == 0))
        return;
    QTransform picture;
    picture.translate(dx, dy);
    if (shownFormula_.kind != FormulaKind::Mandelbrot) {
        const auto outcome = PanBy(view_, gridWidth_, gridHeight_, dx, dy);
        if (const auto* state = std::get_if<ZoomState>(&outcome))
            MoveTo(DeepZoomState{DeepViewOf(state->view), state->totalZoom}, RenderCause::Drag, picture);
        else
            MoveTo(DeepZoomRefusal::ViewOutOfRange, RenderCause::Drag, picture);
        return;
    }
    MoveTo(DeepPanBy(exact_, gridWidth_, gridHeight_, dx, dy), RenderCause::Drag, picture);
}

void MandelbrotSession::MoveTo(const std::variant<DeepZoomState, DeepZoomRefusal>& outcome, RenderCause cause,
                               const QTransform& picture)
{
    if (const auto* refusal = std::get_if<DeepZoomRefusal>(&outcome)) {
        Refuse(*refusal == DeepZoomRefusal::TooDeep
                   ? Text(ExtraText::ZoomTooDeep).arg(QString::fromLatin1(kDeepestScale.data(), kDeepestScale.size()))
                   : QStringLiteral("z00m refused: the view would leave the range of double numbers!"));
        return;
    }
    const DeepZoomState& next = std::get<DeepZoomState>(outcome);
    if (shownFormula_.kind == FormulaKind::Mandelbrot && !DoubleEnginesSuffice(next.view)) {
        const DeepMemory memory = DeepMemoryFor(next.view, maxIterations_);
        if (!memory.Fits()) {
            Refuse(Text(ExtraText::DeepNoMemory)
                       .arg(QString::number(memory.needed >> 20), QString::number(memory.available >> 20)));
            return;
        }
    }
    if (render_)
        Settle();
    // The grid's columns and rows; what lies below them stays the background.
    panel_.picture->Canvas().Transform(picture, QRect(0, 0, gridWidth_ + 1, gridHeight_ + 1));
    SetView(next);
    Render(cause);
}

void MandelbrotSession::Settle()
{
    const RenderCause cause = render_->cause;
    if (cause == RenderCause::Click || cause == RenderCause::History || cause == RenderCause::Location)
        panel_.zoom->setText("x" + QString::number(view_.totalZoom));
    RecordHistory(cause);
    emit HistoryChanged();
}

void MandelbrotSession::RecordHistory(RenderCause cause)
{
    switch (cause) {
    case RenderCause::Draw:
    case RenderCause::Location:
        history_.Start(exact_);
        break;
    case RenderCause::Click:
    case RenderCause::Drag:
        history_.Reach(exact_);
        break;
    case RenderCause::Wheel:
        if (wheelEntry_)
            history_.ReplaceShown(exact_);
        else
            history_.Reach(exact_);
        break;
    case RenderCause::History:
        break;
    }
    wheelEntry_ = cause == RenderCause::Wheel;
}

void MandelbrotSession::GoBack()
{
    if (const DeepZoomState* view = history_.Back())
        ShowView(*view);
}

void MandelbrotSession::GoForward()
{
    if (const DeepZoomState* view = history_.Forward())
        ShowView(*view);
}

void MandelbrotSession::ShowView(const DeepZoomState& view)
{
    emit HistoryChanged();
    SetView(view);
    Render(RenderCause::History);
}

void MandelbrotSession::SetView(const DeepZoomState& view)
{
    exact_ = view;
    view_ = {RoundedView(view.view), view.totalZoom};
}

void MandelbrotSession::SetView(const ZoomState& view)
{
    view_ = view;
    exact_ = {DeepViewOf(view.view), view.totalZoom};
}

void MandelbrotSession::Render(RenderCause cause)
{
    RenderTask task;
    task.view = view_.view;
    task.gridWidth = gridWidth_;
    task.gridHeight = gridHeight_;
    task.maxIterations = maxIterations_;
    task.formula = shownFormula_;
    if (!palette_)
        palette_ = std::make_shared<std::vector<std::uint32_t>>(1, 0);
    task.palette = palette_;
    task.colouring = UsableColouring();
    kept_.reset();
    pictureDeep_ = Deep();
    if (pictureDeep_) {
        task.deepView = std::make_shared<const DeepView>(exact_.view);
        pictureBits_ = DeepViewBits(exact_.view);
    }
    std::shared_ptr<PictureAhead> ahead = cause == RenderCause::Draw ? PrepareAhead() : nullptr;
    task.finished = ahead;
    render_.reset();
    render_ = std::make_unique<ActiveRender>(*this, cause);
    render_->ahead = std::move(ahead);
    panel_.progress->setValue(0);
    render_->generation = service_.Submit(task);
}

std::shared_ptr<MandelbrotSession::PictureAhead> MandelbrotSession::PrepareAhead()
{
    // A Draw erases the canvas and fills it with the picture: the workers can make that picture
    // whole, and the screen's pixels of it, while the window waits for nothing.
    const QImage& canvas = panel_.picture->Canvas().Image();
    auto ahead = std::make_shared<PictureAhead>();
    if (spareCanvas_.size() == canvas.size() && spareCanvas_.format() == canvas.format() &&
        spareCanvas_.bytesPerLine() % kLine == 0)
        ahead->canvasImage = std::exchange(spareCanvas_, QImage());
    else
        ahead->canvasImage = LineAlignedImage(canvas.size(), canvas.format());
    const QSize screen = panel_.picture->ScreenSize();
    if (spareScreen_.size() == screen && spareScreen_.format() == QImage::Format_RGB32)
        ahead->screenImage = std::exchange(spareScreen_, QImage());
    else
        ahead->screenImage = QImage(screen, QImage::Format_RGB32);
    ahead->averager = std::exchange(spareAverager_, nullptr);
    if (ahead->canvasImage.isNull() || ahead->screenImage.isNull() || canvas.format() != QImage::Format_RGB32)
        return nullptr;
    ahead->canvas = RowsOf(ahead->canvasImage);
    ahead->screen = RowsOf(ahead->screenImage);
    ahead->background = ToArgb(panel_.picture->Canvas().BackColor());
    return ahead;
}

void MandelbrotSession::ColumnsFinished(std::uint64_t generation, int first, int end, const std::uint32_t* colours,
                                        int rows)
{
    if (!render_ || generation != render_->generation)
        return;
    ImageCanvas& canvas = panel_.picture->Canvas();
    if (const std::shared_ptr<PictureAhead> ahead = std::exchange(render_->ahead, nullptr)) {
        if (ahead->made.load(std::memory_order_acquire) && first == 0 && end == gridWidth_ + 1 && render_->erasedVersion == canvas.Version()) {
            // The erased canvas with every column on it, as PutColumns would leave it.
            QImage erased = canvas.Adopt(std::move(ahead->canvasImage));
            if (erased.isDetached())
                spareCanvas_ = std::move(erased);
            if (QImage shown = panel_.picture->ShowResampled(std::move(ahead->screenImage)); shown.isDetached())
                spareScreen_ = std::move(shown);
            spareAverager_ = std::move(ahead->averager);
            panel_.picture->ReleaseRepaint();
            return;
        }
        // Columns came before the end: the workers need not make the whole.
        ahead->wanted.store(false);
    }
    canvas.PutColumns(first, end, colours, rows);
    panel_.picture->ReleaseRepaint();
}

void MandelbrotSession::Progress(std::uint64_t generation, double fraction)
{
    if (export_ && generation == export_->generation) {
        export_->progress->setValue(static_cast<int>(fraction * 1000));
        return;
    }
    if (!render_ || generation != render_->generation || render_->clock.elapsed() < kProgressAfterMs)
        return;
    panel_.progress->setValue(static_cast<int>(fraction * 1000));
    panel_.progress->show();
}

void MandelbrotSession::Finished(std::uint64_t generation, const RenderOutcome& outcome)
{
    if (export_ && generation == export_->generation) {
        ExportFinished(outcome);
        return;
    }
    if (!render_ || generation != render_->generation)
        return;
    const RenderCause cause = render_->cause;
    render_.reset();
    panel_.picture->ReleaseRepaint();
    const bool complete = outcome.status == RenderOutcome::Status::Complete;
    kept_ = complete ? outcome.kept : nullptr;
    // A render stopped by Esc leaves what it painted; the view stays the one it was for.
    const bool failed = outcome.status == RenderOutcome::Status::Failed;
    panel_.time->setText(complete ? QString::number((outcome.elapsedMs + 500) / 1000) + " sec."
                                  : Text(failed ? ExtraText::RenderFailedReadout : ExtraText::RenderCancelled));
    shown_.RecordMandelbrot(panel_.picture->Canvas().Image());
    // Wheel and drag leave the zoom total, and so its box, as they were.
    if (cause == RenderCause::Click || cause == RenderCause::History || cause == RenderCause::Location)
        panel_.zoom->setText("x" + QString::number(view_.totalZoom));
    RecordHistory(cause);
    emit HistoryChanged();
    UpdateStatus();
    emit RenderEnded(cause, complete);
    if (failed)
        Refuse(Text(ExtraText::RenderFailed).arg(outcome.error));
}

void MandelbrotSession::Cancel()
{
    if (Busy())
        service_.Cancel();
}

DenseGrid MandelbrotSession::ExportGrid(int density) const
{
    return DenserGrid(view_.view, gridWidth_, gridHeight_, density);
}

void MandelbrotSession::Export(int density, const QString& path)
{
    if (!HasView() || Busy())
        return;
    const DenseGrid grid = ExportGrid(density);
    auto active = std::make_unique<ActiveExport>();
    active->path = path;
    active->columns = grid.gridWidth + 1;
    active->rows = grid.gridHeight + 1;
    active->progress = std::make_unique<QProgressDialog>(
        Text(ExtraText::ExportProgress).arg(active->columns).arg(active->rows), Text(ExtraText::ExportCancel), 0,
        1000, window_);
    QProgressDialog& progress = *active->progress;
    progress.setObjectName(QStringLiteral("exportProgress"));
    progress.setWindowTitle(kExportTitle);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    connect(&progress, &QProgressDialog::canceled, this, &MandelbrotSession::Cancel);
    progress.setValue(0);
    progress.show();

    RenderTask task;
    task.view = grid.view;
    task.gridWidth = grid.gridWidth;
    task.gridHeight = grid.gridHeight;
    task.maxIterations = maxIterations_;
    task.palette = palette_;
    task.colouring = UsableColouring();
    task.layout = RenderLayout::Tiles;
    task.formula = shownFormula_;
    if (Deep()) {
        // The same region at k times the density: the scale divided by k, exactly.
        auto dense = std::make_shared<DeepView>(exact_.view);
        mpfr_div_ui(dense->viewScale.get(), dense->viewScale.get(), static_cast<unsigned long>(density), MPFR_RNDN);
        task.deepView = std::move(dense);
    }
    export_ = std::move(active);
    export_->generation = service_.Submit(task);
}

void MandelbrotSession::ExportFinished(const RenderOutcome& outcome)
{
    const std::unique_ptr<ActiveExport> done = std::move(export_);
    done->progress->hide();
    if (outcome.status == RenderOutcome::Status::Complete)
        emit ExportReady(outcome.picture, done->path);
    else if (outcome.status == RenderOutcome::Status::Failed)
        ShowMessage(window_,
                    outcome.outOfMemory ? Text(ExtraText::ExportNoMemory).arg(done->columns).arg(done->rows)
                                        : Text(ExtraText::RenderFailed).arg(outcome.error),
                    MessageIcon::Error, kExportTitle);
    emit ExportEnded();
}

void MandelbrotSession::SetLanguage(Language language)
{
    // A cancelled or failed render's readout follows the language; the designed readouts stay.
    for (ExtraText readout : {ExtraText::RenderCancelled, ExtraText::RenderFailedReadout})
        for (Language other : {Language::English, Language::Russian})
            if (panel_.time->text() == ExtraTextIn(other, readout))
                panel_.time->setText(ExtraTextIn(language, readout));
    language_ = language;
    UpdateStatus();
}

bool MandelbrotSession::MandelbrotShown() const
{
    return shown_.Shown(panel_.picture->Canvas().Image()) == ShownPicture::Kind::Mandelbrot;
}

void MandelbrotSession::UpdateStatus()
{
    // A Draw's render tells of the picture it is drawing on the erased canvas: a Draw of the
    // view shown leaves the bar as it was, instead of emptying it till the render ends.
    const bool shown = MandelbrotShown() || (render_ && render_->cause == RenderCause::Draw);
    // Past the double range the magnification is written from the exact scale.
    const double magnification = Magnification(view_.view);
    const QString times = std::isfinite(magnification) && view_.view.viewScale != 0
                              ? QString::number(magnification, 'g', 4)
                              : QString::fromStdString(DeepMagnification(exact_.view, 4));
    panel_.statusMagnification->setText(shown ? Text(ExtraText::StatusMagnification).arg(times) : QString());
    QString engine = !shown        ? QString()
                     : pictureDeep_ ? Text(ExtraText::EngineDeep).arg(pictureBits_)
                                    : Text(ExtraText::EngineDouble);
    // A Julia set's picture says whose it is, nothing else on the window showing its c; the
    // formulas are drawn in double precision only, so that goes without saying.
    if (shown && shownFormula_.kind == FormulaKind::Julia) {
        const double y = shownFormula_.juliaY;
        const QString c = QStringLiteral("%1 %2 %3i")
                              .arg(shownFormula_.juliaX, 0, 'g', 8)
                              .arg(y < 0 ? QChar(0x2212) : QLatin1Char('+'))
                              .arg(std::abs(y), 0, 'g', 8);
        engine = Text(ExtraText::StatusJuliaC).arg(c);
    }
    panel_.statusPrecision->setText(engine);
    panel_.statusPrecision->setToolTip(engine);
    UpdatePointStatus();
}

std::optional<std::int32_t> MandelbrotSession::ShownCountAt(QPointF position) const
{
    // Every render forgets the counts at its start and keeps its own only when it is complete.
    if (!kept_)
        return std::nullopt;
    const long column = std::lround(position.x());
    const long row = std::lround(position.y());
    if (column < 0 || column >= kept_->Columns() || row < 0 || row >= kept_->Rows())
        return std::nullopt;
    return kept_->Column(static_cast<int>(column))[row];
}

void MandelbrotSession::PointerAt(std::optional<QPointF> position)
{
    pointer_ = position;
    UpdatePointStatus();
}

void MandelbrotSession::UpdatePointStatus()
{
    const bool onGrid = pointer_ && pointer_->x() >= 0 && pointer_->x() <= gridWidth_ && pointer_->y() >= 0
                        && pointer_->y() <= gridHeight_;
    if (!onGrid || !MandelbrotShown()) {
        // setText, unlike clear, leaves an empty label alone: no relayout of the bar, no repaint.
        panel_.statusPoint->setText(QString());
        return;
    }
    if (Deep()) {
        // Every digit the scale needs, near 0 in scientific notation; fixed in the tooltip.
        const DeepPoint point = DeepPointAt(exact_.view, gridWidth_, gridHeight_, pointer_->x(), pointer_->y());
        const int decimals = DecimalsForSpacing(exact_.view.viewScale);
        BigFloat imaginary = point.cy;
        mpfr_abs(imaginary.get(), imaginary.get(), MPFR_RNDN);
        const QString sign = point.cy.Sign() < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ");
        const std::string re = DeepCoordinate(point.cx, decimals);
        const std::string im = DeepCoordinate(imaginary, decimals);
        const auto readout = [&](std::size_t characters) {
            return Text(ExtraText::StatusPoint)
                .arg(QString::fromStdString(ShortenedCoordinate(re, characters)) + sign
                     + QString::fromStdString(ShortenedCoordinate(im, characters)) + 'i');
        };
        // Too long for the bar, both coordinates lose their last digits alike, never their
        // exponents: the most characters that fit, at least a sign and three digits.
        const QFontMetrics metrics(panel_.statusPoint->font());
        const int room = panel_.statusPoint->contentsRect().width();
        std::size_t low = 5, high = std::max(re.size(), im.size());
        if (room > 0 && metrics.horizontalAdvance(readout(high)) > room) {
            while (low < high) {
                const std::size_t middle = (low + high + 1) / 2;
                if (metrics.horizontalAdvance(readout(middle)) <= room)
                    low = middle;
                else
                    high = middle - 1;
            }
        } else {
            low = high;
        }
        panel_.statusPoint->setText(readout(low));
        panel_.statusPoint->setToolTip(Text(ExtraText::StatusPoint)
                                           .arg(QString::fromStdString(point.cx.Fixed(decimals)) + sign
                                                + QString::fromStdString(imaginary.Fixed(decimals)) + 'i'));
        return;
    }
    const PlanePoint point = PointAt(view_.view, gridWidth_, gridHeight_, pointer_->x(), pointer_->y());
    panel_.statusPoint->setText(Text(ExtraText::StatusPoint).arg(FormatPoint(point, PointSpacing(view_.view))));
    panel_.statusPoint->setToolTip(QString());
}
