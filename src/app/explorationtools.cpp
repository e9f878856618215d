#include "app/explorationtools.h"

#include "app/form1.h"
#include "curves/lsystemdialog.h"
#include "engine/orbit.h"
#include "lang/extracaptions.h"
#include "mandelbrot/form3.h"
#include "mandelbrot/juliapane.h"
#include "mandelbrot/orbitoverlay.h"
#include "toolkit/picturebox.h"
#include "toolkit/placement.h"
#include "toolkit/shownpicture.h"
#include "view/measure.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>

#include <algorithm>

namespace {

// The Formula menu's items in order; the Julia set's c comes from the last click.
struct FormulaItem {
    Formula formula;
    ExtraText caption;
};
const FormulaItem kFormulaItems[] = {
    {{FormulaKind::Mandelbrot}, ExtraText::FormulaMandelbrot},
    {{FormulaKind::BurningShip}, ExtraText::FormulaBurningShip},
    {{FormulaKind::Tricorn}, ExtraText::FormulaTricorn},
    {{FormulaKind::Multibrot, 3}, ExtraText::FormulaMultibrot},
    {{FormulaKind::Multibrot, 4}, ExtraText::FormulaMultibrot},
    {{FormulaKind::Multibrot, 5}, ExtraText::FormulaMultibrot},
    {{FormulaKind::Multibrot, 6}, ExtraText::FormulaMultibrot},
    {{FormulaKind::Multibrot, 7}, ExtraText::FormulaMultibrot},
    {{FormulaKind::Multibrot, 8}, ExtraText::FormulaMultibrot},
    {{FormulaKind::Julia}, ExtraText::FormulaJulia},
};
constexpr double kCurveMargin = 4;

}  // namespace

ExplorationTools::ExplorationTools(Form1& window, QMenu& optionMenu, PictureBox& picture, ShownPicture& shown,
                                   MandelbrotSession& session, CommandRunner command)
    : QObject(&window), window_(window), picture_(picture), shown_(shown), session_(session), command_(std::move(command))
{
    optionMenu.addSeparator();
    lsystemAction_ = optionMenu.addAction(QString());
    lsystemAction_->setObjectName(QStringLiteral("mnuLSystem"));
    formulaMenu_ = optionMenu.addMenu(QString());
    formulaMenu_->setObjectName(QStringLiteral("mnuFormula"));
    formulaGroup_ = new QActionGroup(this);
    for (std::size_t k = 0; k < std::size(kFormulaItems); ++k) {
        if (kFormulaItems[k].formula.kind == FormulaKind::Julia)
            formulaMenu_->addSeparator();
        QAction* action = formulaMenu_->addAction(QString());
        action->setObjectName(QStringLiteral("mnuFormula%1").arg(k));
        action->setCheckable(true);
        action->setChecked(k == 0);
        formulaGroup_->addAction(action);
        formulaActions_.push_back(action);
        connect(action, &QAction::triggered, this, [this, k] { command_([this, k] { DrawFormula(static_cast<int>(k)); }); });
    }
    paneAction_ = optionMenu.addAction(QString());
    paneAction_->setObjectName(QStringLiteral("mnuJuliaPane"));
    paneAction_->setCheckable(true);

    pane_ = new JuliaPane(&window_);
    pane_->setAllowedAreas(Qt::RightDockWidgetArea);
    window_.addDockWidget(Qt::RightDockWidgetArea, pane_);
    pane_->setFloating(true);
    pane_->hide();
    connect(paneAction_, &QAction::toggled, this, [this](bool shown) {
        if (shown && pane_->isFloating() && !pane_->isVisible())
            PlaceBeside(*pane_, 0);
        pane_->setVisible(shown);
    });
    connect(pane_, &QDockWidget::visibilityChanged, this, [this] {
        paneAction_->setChecked(!pane_->isHidden());
        FitWindowToPane();
    });
    connect(pane_, &QDockWidget::topLevelChanged, this, &ExplorationTools::FitWindowToPane);

    overlay_ = new OrbitOverlay(&picture_);
    orbitStatus_ = new QLabel(window_.statusBar());
    orbitStatus_->setObjectName(QStringLiteral("statusOrbit"));
    orbitStatus_->setContentsMargins(4, 0, 4, 0);
    window_.statusBar()->insertWidget(0, orbitStatus_);
    orbitStatus_->hide();
    connect(lsystemAction_, &QAction::triggered, this, [this] {
        command_([this] {
            LSystemDialog& editor = LSystemEditor();
            if (!editor.isVisible())
                PlaceBeside(editor, 340);
            editor.show();
            editor.raise();
            editor.activateWindow();
        });
    });
    // A location is of the Mandelbrot set: the Formula menu says so.
    connect(&session_, &MandelbrotSession::LocationTaken, this, [this] { formulaActions_.front()->setChecked(true); });
    // A wheel turn or drag under a still pointer changes the view without a mouse move: an
    // orbit shown is traced again on the new picture.
    connect(&session_, &MandelbrotSession::RenderEnded, this, [this] {
        if (orbitShown_)
            ShowOrbit();
    });
    // One filter on the application sees the canvas's mouse moves and Shift wherever the
    // focus is; a second one on the canvas would see its moves twice.
    qApp->installEventFilter(this);
    Retranslate();
}

ExplorationTools::~ExplorationTools()
{
    qApp->removeEventFilter(this);
}

LSystemDialog& ExplorationTools::LSystemEditor()
{
    if (!editor_) {
        editor_ = new LSystemDialog(&window_);
        editor_->SetLanguage(language_);
        connect(editor_, &LSystemDialog::DrawRequested, this, [this](const LSystem& system, const QString& name) {
            command_([this, system, name] { DrawCurve(system, name); });
        });
    }
    return *editor_;
}

int ExplorationTools::FormulaCount() const
{
    return static_cast<int>(std::size(kFormulaItems));
}

void ExplorationTools::SetLanguage(Language language)
{
    language_ = language;
    Retranslate();
}

void ExplorationTools::Retranslate()
{
    lsystemAction_->setText(ExtraTextIn(language_, ExtraText::LSystemMenu));
    formulaMenu_->setTitle(ExtraTextIn(language_, ExtraText::FormulaMenu));
    for (std::size_t k = 0; k < formulaActions_.size(); ++k) {
        QString text = ExtraTextIn(language_, kFormulaItems[k].caption);
        if (kFormulaItems[k].formula.kind == FormulaKind::Multibrot)
            text = text.arg(kFormulaItems[k].formula.power);
        formulaActions_[k]->setText(text);
    }
    paneAction_->setText(ExtraTextIn(language_, ExtraText::JuliaPaneMenu));
    pane_->SetLanguage(language_);
    if (editor_)
        editor_->SetLanguage(language_);
}

void ExplorationTools::DrawCurve(const LSystem& system, const QString& name)
{
    CanvasOps& canvas = window_.Canvas();
    canvas.Cls();
    const LSystemPlacement placement =
        FitLSystem(system, LSystemGeometry::Turtle, PictureBox::kScaleWidth, picture_.Canvas().Image().height(), kCurveMargin);
    CurveDrawing curve{name, canvas.ForeColor(), [system, placement](CanvasOps& target) {
                           DrawLSystem(target, system, LSystemGeometry::Turtle, placement);
                       }};
    curve.draw(canvas);
    shown_.RecordCurve(picture_.Canvas().Image(), std::move(curve));
    window_.HideAdvice();
    session_.UpdateStatus();
}

void ExplorationTools::DrawFormula(int index)
{
    if (index < 0 || index >= FormulaCount())
        return;
    Formula formula = kFormulaItems[index].formula;
    if (formula.kind == FormulaKind::Julia) {
        // The last clicked c, else the centre of the designed view.
        const PlanePoint c = session_.LastClickedPoint().value_or(PlanePoint{-0.5, 0.2});
        formula.juliaX = c.cx;
        formula.juliaY = c.cy;
    }
    formulaActions_[static_cast<std::size_t>(index)]->setChecked(true);
    session_.SetFormula(formula);
    session_.Draw(window_.MandelbrotDialog().CountColorsText());
    if (session_.Rendering())
        window_.ShowMandelbrotFigure();
}

bool ExplorationTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &picture_) {
        if (event->type() == QEvent::MouseMove && window_.isEnabled())
            PointerMoved(picture_.ToCanvasUnits(static_cast<QMouseEvent*>(event)->position()));
        else if (event->type() == QEvent::Leave) {
            pointer_.reset();
            HideOrbit();
        }
    } else if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->window() == &window_) {
        // The key's own window, not the active one: without a window manager no window is
        // ever active, yet its keys arrive.
        if (event->type() == QEvent::KeyPress)
            ShowOrbit();
        else
            HideOrbit();
    }
    return QObject::eventFilter(watched, event);
}

void ExplorationTools::PointerMoved(QPointF position)
{
    // A message such as an export's hides the readouts of the point: the pointer brings them back.
    window_.statusBar()->clearMessage();
    pointer_ = position;
    const bool onGrid = position.x() >= 0 && position.x() <= session_.GridWidth() && position.y() >= 0 &&
                        position.y() <= session_.GridHeight();
    if (!onGrid || !session_.PictureShown()) {
        HideOrbit();
        return;
    }
    if (pane_->isVisible() && session_.ShownFormula().kind == FormulaKind::Mandelbrot) {
        const PlanePoint c = PointAt(session_.View().view, session_.GridWidth(), session_.GridHeight(), position.x(), position.y());
        pane_->Follow(c.cx, c.cy);
    }
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
        ShowOrbit();
    else
        HideOrbit();
}

void ExplorationTools::ShowOrbit()
{
    if (!pointer_ || !session_.PictureShown() || pointer_->x() < 0 || pointer_->x() > session_.GridWidth() ||
        pointer_->y() < 0 || pointer_->y() > session_.GridHeight())
        return;
    window_.statusBar()->clearMessage();
    QString text;
    QString tip;
    if (session_.Deep()) {
        // The orbit in doubles is not the point's own there: the count is the render's, and no
        // path is drawn.
        overlay_->SetPath({});
        const std::optional<std::int32_t> count = session_.ShownCountAt(*pointer_);
        const ExtraText says = count ? (*count < session_.MaxIterations() ? ExtraText::OrbitDeepEscapes
                                                                          : ExtraText::OrbitDeepStays)
                               : session_.Rendering() ? ExtraText::OrbitDeepPending
                                                      : ExtraText::OrbitDeepUnfinished;
        text = count ? ExtraTextIn(language_, says).arg(*count) : ExtraTextIn(language_, says);
        tip = ExtraTextIn(language_, ExtraText::OrbitDeepTip);
    } else {
        const MandelbrotView& view = session_.View().view;
        const PlanePoint c = PointAt(view, session_.GridWidth(), session_.GridHeight(), pointer_->x(), pointer_->y());
        const Orbit orbit = TraceOrbit(session_.ShownFormula(), c.cx, c.cy, session_.MaxIterations());
        overlay_->SetPath(OrbitOnGrid(orbit, view, session_.GridWidth(), session_.GridHeight()));
        text = OrbitStatusText(language_, orbit);
    }
    orbitStatus_->setText(text);
    orbitStatus_->setToolTip(tip);
    orbitStatus_->show();
    orbitShown_ = true;
}

void ExplorationTools::HideOrbit()
{
    if (!orbitShown_)
        return;
    overlay_->SetPath({});
    orbitStatus_->hide();
    orbitShown_ = false;
}

void ExplorationTools::PlaceBeside(QWidget& window, int below)
{
    ::PlaceBeside(window, window_, below);
}

void ExplorationTools::FitWindowToPane()
{
    // The main window has a fixed size: the pane docked and shown widens it by the pane, so the
    // canvas keeps its size; floated or hidden, the pane gives the width back.
    if (!pane_->isFloating() && !pane_->isHidden()) {
        if (undockedSize_.isEmpty())
            undockedSize_ = window_.size();
        window_.setFixedSize(undockedSize_.width() + pane_->sizeHint().width(), undockedSize_.height());
    } else if (!undockedSize_.isEmpty()) {
        window_.setFixedSize(undockedSize_);
        undockedSize_ = {};
    }
}
