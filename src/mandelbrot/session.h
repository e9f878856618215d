#pragma once

#include "engine/formula.h"
#include "colouring/colouring.h"
#include "colouring/keptcounts.h"
#include "formats/location.h"
#include "deep/deepzoom.h"
#include "lang/extracaptions.h"
#include "lang/language.h"
#include "mandelbrot/renderservice.h"
#include "view/densergrid.h"
#include "view/measure.h"
#include "view/viewhistory.h"
#include "view/zoom.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class PictureBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QProgressDialog;
class QWidget;
class ShownPicture;

// The controls of the main window that show the Mandelbrot picture and its readouts.
struct MandelbrotPanel {
    PictureBox* picture = nullptr;
    QLineEdit* time = nullptr;   // "N sec." after a render
    QLineEdit* zoom = nullptr;   // "x" and the zoom total
    QProgressBar* progress = nullptr;
    QLabel* statusPoint = nullptr;
    QLabel* statusPrecision = nullptr;
    QLabel* statusMagnification = nullptr;
};

// What started a render.
enum class RenderCause { Draw, Click, History, Location, Wheel, Drag };

// The Mandelbrot set in the main window: the one owner of the view (scale, offsets and the
// zoom total), of the history of views, the palette and the iteration limit. It renders
// through a RenderService, so the window thread goes on handling events while the picture
// builds up column by column; clicks zoom, Back and Forward go along the history, Export
// renders a denser grid, and the status bar tells the point under the pointer. The wheel
// zooms and a drag pans at once, superseding a render that runs: the last picture is shown
// moved and scaled until the new one's columns replace it.
class MandelbrotSession final : public QObject {
    Q_OBJECT

public:
    // The palette's last entry: counts up to this are drawn.
    static constexpr std::int32_t kMaxColourCount = 10'000'000;

    // window: the parent of the session's message boxes and progress dialog; the session must
    // go before the panel's controls.
    MandelbrotSession(QWidget* window, const MandelbrotPanel& panel, ShownPicture& shown);
    ~MandelbrotSession() override;

    // The Mandelbrot branch of Draw with the typed colour count: refuses a count that does not
    // read as a number up to kMaxColourCount and a count of 0, else resets the view and the
    // palette and renders.
    void Draw(const QString& countText);
    // A press of a canvas button at (x, y) in canvas units, with the typed zoom factor.
    void Click(int button, float x, float y, const QString& zoomText);
    void GoBack();
    void GoForward();
    // A wheel turn of angleDelta eighths of a degree at canvas point (x, y): 120 enlarges the
    // picture twice about it, -120 halves it, smaller turns zoom in between. Turns less than
    // kWheelGestureMs apart are one place in the history.
    void Wheel(float x, float y, double angleDelta);
    // A drag that ended: what lay at (x, y) comes to lie at (x + dx, y + dy).
    void Drag(float dx, float dy);
    // Wheel and drag move the picture now: one is shown or being drawn, and no export runs.
    bool Movable() const;
    static constexpr qint64 kWheelGestureMs = 600;
    // The formula the next Draw renders; Draw starts from its home view unless it is the
    // Mandelbrot set's, which keeps the designed one. Clicks, history and export keep the
    // formula of the picture shown.
    void SetFormula(const Formula& formula) { formula_ = formula; }
    const Formula& ShownFormula() const { return shownFormula_; }
    // The c of the last click on a Mandelbrot picture, before its zoom.
    std::optional<PlanePoint> LastClickedPoint() const { return lastClicked_; }
    // A Mandelbrot-session picture is on the canvas.
    bool PictureShown() const { return MandelbrotShown(); }
    // The grid of the view at 2, 4 or 8 times the density.
    DenseGrid ExportGrid(int density) const;
    // Renders the view at 2, 4 or 8 times the density; ExportReady hands the picture over.
    void Export(int density, const QString& path);

    // How counts become colours, for the renders and exports from now on; the picture shown is
    // recoloured at once from the counts of its render, without rendering it again.
    void SetColouring(const Colouring& colouring);
    const Colouring& CurrentColouring() const { return *colouring_; }
    // The view shown, its count, zoom total and colouring; nothing before a Mandelbrot Draw.
    std::optional<Location> CurrentLocation() const;
    // Goes to the location as a Draw would, with its count, view, zoom total and colouring.
    // The reason when it cannot (a view beyond doubles, a count past the palette), and then
    // nothing changes.
    std::optional<QString> GoTo(const Location& location);

    // Stops the render or export that runs: what is drawn stays, the time box tells it.
    void Cancel();
    bool Busy() const { return render_ != nullptr || export_ != nullptr; }
    bool Rendering() const { return render_ != nullptr; }

    void SetLanguage(Language language);
    // The pointer over the canvas, in canvas units; nothing while it is elsewhere.
    void PointerAt(std::optional<QPointF> position);
    // The status bar after the canvas changed.
    void UpdateStatus();

    // The view rounded to doubles (exact while the double engines draw it), and exactly.
    const ZoomState& View() const { return view_; }
    const DeepZoomState& ExactView() const { return exact_; }
    // True when the perturbation engine draws the view: its grid points are no longer
    // distinct in double precision.
    bool Deep() const { return shownFormula_.kind == FormulaKind::Mandelbrot && !DoubleEnginesSuffice(exact_.view); }
    std::int32_t MaxIterations() const { return maxIterations_; }
    // The count of the grid point nearest to the canvas position, from the render of the
    // picture shown; nothing while that picture is not drawn whole.
    std::optional<std::int32_t> ShownCountAt(QPointF position) const;
    std::int32_t ColourCount() const { return colourCount_; }
    std::int16_t ZoomFactor() const { return zoomFactor_; }
    int GridWidth() const { return gridWidth_; }
    int GridHeight() const { return gridHeight_; }
    // count + 1 entries of the last Draw at least; empty before the first.
    const std::vector<std::uint32_t>& Palette() const;
    bool HasView() const { return !history_.Empty(); }
    bool CanGoBack() const { return history_.CanGoBack(); }
    bool CanGoForward() const { return history_.CanGoForward(); }
    RenderService& Service() { return service_; }

signals:
    // GoTo took a location: its render has begun.
    void LocationTaken();
    // A render begins (true) or has ended (false), before its readouts are written.
    void RenderingChanged(bool rendering);
    // A render and everything after it are done: the readouts, the history, the status bar.
    void RenderEnded(RenderCause cause, bool complete);
    // Back, Forward or the exports became available or not.
    void HistoryChanged();
    // An export was rendered whole; the picture is to be written to path.
    void ExportReady(const QImage& picture, const QString& path);
    // An export ended, written, cancelled or failed.
    void ExportEnded();

private:
    class ActiveRender;
    struct PictureAhead;
    std::shared_ptr<PictureAhead> PrepareAhead();
    struct ActiveExport;

    void Render(RenderCause cause);
    // Draw's erasing of the canvas, with what was shown forgotten.
    void EraseForDraw();
    void ColumnsFinished(std::uint64_t generation, int first, int end, const std::uint32_t* colours, int rows);
    void Progress(std::uint64_t generation, double fraction);
    void Finished(std::uint64_t generation, const RenderOutcome& outcome);
    void ExportFinished(const RenderOutcome& outcome);
    void ShowView(const DeepZoomState& view);
    // Wheel and drag: the view that outcome gives, the picture shown moved by picture at once.
    void MoveTo(const std::variant<DeepZoomState, DeepZoomRefusal>& outcome, RenderCause cause,
                const QTransform& picture);
    // A render that is superseded: its readouts and history as if it had ended.
    void Settle();
    void RecordHistory(RenderCause cause);
    // The exact view and the view in doubles, together.
    void SetView(const DeepZoomState& view);
    void SetView(const ZoomState& view);
    bool MandelbrotShown() const;
    void UpdatePointStatus();
    QString Text(ExtraText text) const;
    void Refuse(const QString& message);
    void BuildDesignedPalette();
    void Recolour();
    std::shared_ptr<const Colouring> UsableColouring() const;

    QWidget* window_;
    MandelbrotPanel panel_;
    ShownPicture& shown_;
    RenderService service_;
    Language language_ = Language::English;

    ZoomState view_;
    DeepZoomState exact_;
    // Which engine drew the picture on the canvas: the indicator in the status bar.
    bool pictureDeep_ = false;
    long pictureBits_ = 0;
    double zoomBase_ = 0;
    std::int16_t gridWidth_ = 0;
    std::int16_t gridHeight_ = 0;
    std::int32_t colourCount_ = 0;
    std::int32_t maxIterations_ = 0;
    std::int16_t zoomFactor_ = 0;
    // Shared with the render that reads it; a Draw while a render still holds it makes a new one.
    std::shared_ptr<std::vector<std::uint32_t>> palette_;
    BasicViewHistory<DeepZoomState> history_;
    std::optional<QPointF> pointer_;
    Formula formula_{FormulaKind::Mandelbrot};
    Formula shownFormula_{FormulaKind::Mandelbrot};
    std::optional<PlanePoint> lastClicked_;
    // The view shown in the history is the wheel gesture's that goes on; when its last turn was.
    bool wheelEntry_ = false;
    QElapsedTimer wheelClock_;

    std::shared_ptr<const Colouring> colouring_ = std::make_shared<Colouring>();
    // The counts of the picture shown, from its render; null when it cannot be recoloured.
    std::shared_ptr<KeptCounts> kept_;

    std::unique_ptr<ActiveRender> render_;
    std::unique_ptr<ActiveExport> export_;
    // The canvas's pixels that the last Draw's picture made on the workers replaced, for the
    // next one to be made in.
    QImage spareCanvas_;
    // The same for the screen's pixels and the averager that makes them.
    QImage spareScreen_;
    std::shared_ptr<AreaAverager> spareAverager_;
};
