#include "app/form1.h"

#include "app/explorecommands.h"
#include "ui_form1.h"

#include "app/explorationtools.h"
#include "app/hoverhighlighting.h"
#include "app/inputpolicy.h"
#include "app/largeexports.h"
#include "curves/form2.h"
#include "curves/form4.h"
#include "drawing/hilbert.h"
#include "drawing/koch.h"
#include "entry/numberentry.h"
#include "help/form5.h"
#include "mandelbrot/form3.h"
#include "toolkit/design.h"
#include "toolkit/messagebox.h"
#include "toolkit/ownedwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>

#include <cmath>

namespace {
const QString kKoch = QStringLiteral("Кривая Коха");
const QString kHilbert = QStringLiteral("Кривая Гильберта");
const QString kMandelbrot = QStringLiteral("Множество Мандельброта");
constexpr Colour kStartBackground = 0x00FCEDDC;
}

Form1::Form1()
    : ui_(std::make_unique<Ui::Form1>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    ApplyDesign(this);
    ApplyDesign(ui_->centralwidget);
    new HoverHighlighting(this);

    Load();
    AddStatusBar();
    inputPolicy_ = new InputPolicy(
        this, [this] { return session_->Busy() || (largeExports_ && largeExports_->Busy()); },
        [this] {
            session_->Cancel();
            if (largeExports_)
                largeExports_->Cancel();
        });
    // Exit acts at once; the menu bar opens its menus, whose commands then go by the policy.
    inputPolicy_->ActAtOnce(ui_->Command3);
    inputPolicy_->ActAtOnce(ui_->menubar);
    // Wheel and drag on the canvas supersede a render; its clicks are held as before.
    inputPolicy_->PassGestures(ui_->Picture1);
    ConnectCommands();
    UpdateViewCommands();
    tools_ = new ExplorationTools(*this, *ui_->mnuOption, *ui_->Picture1, shown_, *session_,
                                  [this](std::function<void()> command) { Command(std::move(command)); });
}

void Form1::ConnectCommands()
{
    const auto command = [this](void (Form1::*handler)()) { return [this, handler] { Command([this, handler] { (this->*handler)(); }); }; };
    connect(ui_->Combo1, &QComboBox::activated, this, command(&Form1::Combo1Click));
    connect(ui_->cmdDraw, &QPushButton::clicked, this, command(&Form1::cmdDrawClick));
    connect(ui_->cmdClear, &QPushButton::clicked, this, command(&Form1::ClearCanvas));
    connect(ui_->mnuNew, &QAction::triggered, this, command(&Form1::ClearCanvas));
    connect(ui_->Command3, &QPushButton::clicked, this, &Form1::ExitProgram);
    connect(ui_->mnuExit, &QAction::triggered, this, &Form1::ExitProgram);
    connect(ui_->mnuKohOption, &QAction::triggered, this, [this] { Command([this] { OpenDialog(KochDialog()); }); });
    connect(ui_->mnuHilbertOption, &QAction::triggered, this,
            [this] { Command([this] { OpenDialog(HilbertDialog()); }); });
    connect(ui_->mnuMandelbrotOptions, &QAction::triggered, this,
            [this] { Command([this] { OpenDialog(MandelbrotDialog()); }); });
    connect(ui_->Picture1, &PictureBox::MouseDown, this,
            [this](int button, float x, float y) { Command([=, this] { Picture1MouseDown(button, x, y); }); });
    connect(ui_->Picture1, &PictureBox::Wheeled, this,
            [this](float x, float y, double angleDelta) { session_->Wheel(x, y, angleDelta); });
    connect(ui_->Picture1, &PictureBox::Dragged, this, [this](float dx, float dy) { session_->Drag(dx, dy); });
    ui_->Picture1->SetDragAllowed([this] { return session_->Movable(); });
    connect(ui_->mnuHelp, &QAction::triggered, this, command(&Form1::OpenHelp));
    connect(ui_->mnuEnglish, &QAction::triggered, this, [this] { Command([this] { SetLanguage(Language::English); }); });
    connect(ui_->mnuRussian, &QAction::triggered, this, [this] { Command([this] { SetLanguage(Language::Russian); }); });
    connect(ui_->mnuSavePicture, &QAction::triggered, this, command(&Form1::SavePicture));
    connect(ui_->mnuExport2x, &QAction::triggered, this, [this] { Command([this] { ExportMandelbrot(2); }); });
    connect(ui_->mnuExport4x, &QAction::triggered, this, [this] { Command([this] { ExportMandelbrot(4); }); });
    connect(ui_->mnuExport8x, &QAction::triggered, this, [this] { Command([this] { ExportMandelbrot(8); }); });
    connect(ui_->mnuBack, &QAction::triggered, this, [this] { Command([this] { session_->GoBack(); }); });
    connect(ui_->mnuForward, &QAction::triggered, this, [this] { Command([this] { session_->GoForward(); }); });

    connect(session_.get(), &MandelbrotSession::RenderingChanged, this, &Form1::RenderingChanged);
    connect(session_.get(), &MandelbrotSession::RenderEnded, this, &Form1::RenderEnded);
    // A location shows the Mandelbrot set whatever the list said.
    connect(session_.get(), &MandelbrotSession::LocationTaken, this, &Form1::ShowMandelbrotFigure);
    connect(session_.get(), &MandelbrotSession::HistoryChanged, this, &Form1::UpdateViewCommands);
    connect(session_.get(), &MandelbrotSession::ExportReady, this, &Form1::WriteExport);
    connect(session_.get(), &MandelbrotSession::ExportEnded, inputPolicy_, &InputPolicy::Release);

    explore_ = new ExploreCommands(this, ui_->mnuFile, ui_->mnuExit, *session_, [this] { return language_; },
                                   [this](std::function<void()> run) { Command(std::move(run)); });
    largeExports_ = new LargeExports(this, ui_->mnuView, *session_,
                                     {[this] { return language_; }, [this] { return StartDirectory(); },
                                      [this](const QString& path) { saveDirectory_ = QFileInfo(path).absolutePath(); },
                                      [this](std::function<void()> run) { Command(std::move(run)); }});
    connect(largeExports_, &LargeExports::Ended, inputPolicy_, &InputPolicy::Release);

    ui_->Picture1->setMouseTracking(true);
    ui_->Picture1->installEventFilter(this);
}

void Form1::OpenLocation(const QString& path)
{
    Command([this, path] { explore_->OpenLocation(path); });
}

bool Form1::Idle() const
{
    return !session_->Busy() && (!largeExports_ || !largeExports_->Busy()) && !inputPolicy_->Holding();
}

void Form1::Command(std::function<void()> command)
{
    inputPolicy_->Run(std::move(command));
}

void Form1::AddStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(false);
    const auto label = [bar](const char* name) {
        auto* created = new QLabel(bar);
        created->setObjectName(QLatin1String(name));
        created->setContentsMargins(4, 0, 4, 0);
        return created;
    };
    MandelbrotPanel panel;
    panel.picture = ui_->Picture1;
    panel.time = ui_->txt;
    panel.zoom = ui_->z00m;
    panel.progress = renderProgress_;
    panel.statusPoint = label("statusPoint");
    panel.statusPrecision = label("statusPrecision");
    panel.statusMagnification = label("statusMagnification");
    // The engine indicator and the magnification keep their room: the point readout, hundreds
    // of digits long in a deep view (all of them in its tooltip), is the one cut short.
    panel.statusPoint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(panel.statusPoint, 1);
    bar->addPermanentWidget(panel.statusPrecision);
    bar->addPermanentWidget(panel.statusMagnification);
    // The bar goes below the designed client area, which keeps its size and place.
    setFixedSize(minimumWidth(), minimumHeight() + bar->sizeHint().height());
    session_ = std::make_unique<MandelbrotSession>(this, panel, shown_);
    ui_->Picture1->SetShownPicture(&shown_);
}

Form1::~Form1()
{
    // The tools first, then the session: its render ends while the controls it writes to are still there.
    delete tools_;
    tools_ = nullptr;
    // A picture or video being made stops and its thread is joined while the window is whole.
    delete largeExports_;
    largeExports_ = nullptr;
    session_.reset();
    delete form2_;
    delete form3_;
    delete form4_;
    delete form5_;
}

void Form1::Load()
{
    HideAdvice();
    ui_->Picture1->SetControlSize(Twips(7515), Twips(8150));
    // The designed outer size is 12000 x 9050 twips; the client keeps the designed
    // width and room below the menu bar for the whole canvas.
    setFixedSize(Twips(12000) - 8, ui_->menubar->sizeHint().height() + Twips(8150) + 2 * Twips(120) - 8);
    setWindowState(Qt::WindowNoState);
    // The zoom total starts at 0 in the session's view.
    renderProgress_ = new QProgressBar(ui_->Picture1);
    renderProgress_->setObjectName("renderProgress");
    renderProgress_->setRange(0, 1000);
    renderProgress_->setTextVisible(false);
    renderProgress_->setGeometry(8, ui_->Picture1->height() - 16, ui_->Picture1->width() - 16, 8);
    renderProgress_->hide();
    ui_->mnuMandelbrotOptions->setEnabled(false);
    ui_->mnuKohOption->setEnabled(false);
    ui_->mnuHilbertOption->setEnabled(false);
    ui_->Combo1->addItems({kKoch, kHilbert, kMandelbrot});
    ui_->Combo1->model()->sort(0);
    ui_->Combo1->setCurrentIndex(-1);
    ui_->cmdDraw->setFocus();
}

void Form1::HideAdvice()
{
    ui_->lblAdvice1->hide();
    ui_->lblAdvice2->hide();
    ui_->lblAdvice3->hide();
    ui_->lblAdviсe4->hide();
    ui_->lblAdvice6->hide();
    ui_->lblAdvice7->hide();
}

void Form1::Combo1Click()
{
    const QString text = ui_->Combo1->currentText();
    const auto select = [this](bool koch, bool mandelbrot, bool hilbert, QLabel* advice) {
        ui_->mnuKohOption->setEnabled(koch);
        ui_->mnuMandelbrotOptions->setEnabled(mandelbrot);
        ui_->mnuHilbertOption->setEnabled(hilbert);
        for (QLabel* label : {ui_->lblAdvice1, ui_->lblAdvice2, ui_->lblAdvice3, ui_->lblAdviсe4, ui_->lblAdvice5,
                              ui_->lblAdvice6, ui_->lblAdvice7})
            label->setVisible(label == advice);
    };
    if (text == kKoch)
        select(true, false, false, ui_->lblAdvice1);
    if (text == kMandelbrot)
        select(false, true, false, ui_->lblAdvice2);
    if (text == kHilbert)
        select(false, false, true, ui_->lblAdvice6);
}

void Form1::ShowMandelbrotFigure()
{
    if (ui_->Combo1->currentText() == kMandelbrot)
        return;
    ui_->Combo1->setCurrentIndex(ui_->Combo1->findText(kMandelbrot));
    Combo1Click();
}

void Form1::cmdDrawClick()
{
    const QString text = ui_->Combo1->currentText();
    if (text == kKoch)
        DrawKochBranch();
    // The Mandelbrot branch ends when its render has: RenderEnded hides the advice then.
    if (text == kMandelbrot)
        session_->Draw(MandelbrotDialog().CountColorsText());
    if (text == kHilbert)
        DrawHilbertBranch();
    if (text.isEmpty())
        ShowMessage(this, "Select picture!", MessageIcon::Information, "Volutra's curve");
    session_->UpdateStatus();
}

void Form1::DrawKochBranch()
{
    const std::optional<double> order = ReadNumber(KochDialog().OrderText().toStdString());
    // Anything but a whole order from 1 up would recurse without end; high orders explode.
    if (!order || (*order != 0 && (*order < 1 || *order > kMaxKochOrder || *order != std::floor(*order)))) {
        ShowMessage(this, QStringLiteral("Order must be a whole number from 1 to %1!").arg(kMaxKochOrder),
                    MessageIcon::Error, "Volutra's curves...");
        return;
    }
    Canvas().Cls();
    state_.kochLevel = *order;
    if (state_.kochLevel == 0)
        ShowMessage(this, "Level = 0!", MessageIcon::Error, "Volutra's curves...");
    else {
        CurveDrawing curve{QStringLiteral("koch"), Canvas().ForeColor(), [level = state_.kochLevel](CanvasOps& canvas) {
                               DrawKoch(canvas, 0, 560, 470, 470, level);
                           }};
        curve.draw(Canvas());
        shown_.RecordCurve(ui_->Picture1->Canvas().Image(), std::move(curve));
    }
    HideAdvice();
}

void Form1::DrawHilbertBranch()
{
    const std::optional<double> typed = ReadNumber(HilbertDialog().OrderText().toStdString());
    const std::optional<std::int16_t> order = typed ? RoundToInt16(*typed) : std::nullopt;
    if (!order) {
        ShowMessage(this, "Order out of range: -32768 to 32767!", MessageIcon::Error, "Volutra's curve...");
        return;
    }
    if (*order > kMaxHilbertOrder) {
        ShowMessage(this, QStringLiteral("Order too high: the highest order drawn is %1!").arg(kMaxHilbertOrder),
                    MessageIcon::Error, "Volutra's curve...");
        return;
    }
    Canvas().Cls();
    state_.hilbertMargin = 2;
    state_.hilbertOrder = *order;
    if (state_.hilbertOrder == 0) {
        ShowMessage(this, "Level = 0!", MessageIcon::Error, "Volutra's curve...");
        return;
    }
    state_.hilbertSpan = static_cast<float>(std::pow(2.0, state_.hilbertOrder) - 1);
    state_.hilbertStep = (Canvas().ScaleWidth() - 2 * state_.hilbertMargin) / state_.hilbertSpan;
    Canvas().Cls();
    CurveDrawing curve{QStringLiteral("hilbert"), Canvas().ForeColor(),
                       [margin = state_.hilbertMargin, order = state_.hilbertOrder,
                        step = state_.hilbertStep](CanvasOps& canvas) {
                           canvas.SetCurrentX(margin);
                           canvas.SetCurrentY(margin);
                           DrawHilbert(canvas, order, step, 0);
                       }};
    curve.draw(Canvas());
    shown_.RecordCurve(ui_->Picture1->Canvas().Image(), std::move(curve));
    HideAdvice();
}

void Form1::RenderingChanged(bool rendering)
{
    // The colour count cannot change under a render; a dialog unloaded meanwhile stays so.
    if (rendering)
        MandelbrotDialog().SetCountColorsEnabled(false);
    else if (form3_)
        form3_->SetCountColorsEnabled(true);
}

void Form1::RenderEnded(RenderCause cause)
{
    // Every advice label but the zoom hint goes, and after a Draw the hint too.
    HideAdvice();
    if (cause != RenderCause::Draw)
        ui_->lblAdvice3->show();
    inputPolicy_->Release();
}

void Form1::Picture1MouseDown(int button, float x, float y)
{
    session_->Click(button, x, y, MandelbrotDialog().ZoomText());
}

void Form1::UpdateViewCommands()
{
    ui_->mnuBack->setEnabled(session_->CanGoBack());
    ui_->mnuForward->setEnabled(session_->CanGoForward());
    for (QAction* action : {ui_->mnuExport2x, ui_->mnuExport4x, ui_->mnuExport8x})
        action->setEnabled(session_->HasView());
    if (largeExports_)
        largeExports_->UpdateCommands(session_->HasView());
}

void Form1::SetLanguage(Language language)
{
    language_ = language;
    // Qt's own choosers and buttons speak Russian too, from Qt's translations where installed.
    if (language == Language::Russian) {
        if (!qtTranslator_) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                qtTranslator_ = std::move(translator);
        }
        if (qtTranslator_)
            QCoreApplication::installTranslator(qtTranslator_.get());
    } else if (qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
    }
    ApplyLanguage(language, [this](const QString& name) { return WindowByName(name); });
    session_->SetLanguage(language);
    if (explore_)
        explore_->LanguageChanged();
    tools_->SetLanguage(language);
}

void Form1::ClearCanvas()
{
    Canvas().Cls();
    Canvas().SetBackColor(kStartBackground);
    session_->UpdateStatus();
}

void Form1::ExitProgram()
{
    // A render that runs stops when the session goes, as the program ends.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    ExitProgram();
}

void Form1::OpenDialog(QWidget& dialog)
{
    setEnabled(false);
    ShowOwnedWindow(dialog, *this);
}

void Form1::OpenHelp()
{
    form5_ = new Form5;
    connect(form5_, &Form5::Closed, this, [this, help = form5_.data()] {
        ReturnToMainWindow();
        UnloadDialog(help);
    });
    OpenDialog(*form5_);
}

Form5* Form1::HelpWindow() const
{
    return form5_;
}

QWidget* Form1::WindowByName(const QString& name)
{
    if (name == QLatin1String("Form1"))
        return this;
    if (name == QLatin1String("Form2"))
        return &KochDialog();
    if (name == QLatin1String("Form3"))
        return &MandelbrotDialog();
    if (name == QLatin1String("Form4"))
        return &HilbertDialog();
    return nullptr;
}

Form2& Form1::KochDialog()
{
    if (!form2_)
        form2_ = new Form2(*this);
    return *form2_;
}

Form3& Form1::MandelbrotDialog()
{
    if (!form3_) {
        form3_ = new Form3;
        connect(form3_, &Form3::Accepted, this, &Form1::ReturnToMainWindow);
        connect(form3_, &Form3::Unloaded, this, [this, dialog = form3_.data()] {
            ReturnToMainWindow();
            UnloadDialog(dialog);
        });
    }
    return *form3_;
}

Form4& Form1::HilbertDialog()
{
    if (!form4_)
        form4_ = new Form4(*this);
    return *form4_;
}

void Form1::ReturnToMainWindow()
{
    setEnabled(true);
    show();
    raise();
    activateWindow();
    // The dialog's colour commands may have erased the canvas.
    session_->UpdateStatus();
}

void Form1::UnloadDialog(QWidget* dialog)
{
    // Called from the dialog's own handlers, so it is destroyed once they return.
    dialog->hide();
    dialog->deleteLater();
    if (dialog == form2_)
        form2_ = nullptr;
    if (dialog == form3_)
        form3_ = nullptr;
    if (dialog == form4_)
        form4_ = nullptr;
    if (dialog == form5_)
        form5_ = nullptr;
}

CanvasOps& Form1::Canvas()
{
    return ui_->Picture1->Canvas();
}

std::optional<double> Form1::ReadTypedNumber(const QString& text) const
{
    return ReadNumber(text.toStdString());
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled window still shows its mouse events to filters.
    if (watched == ui_->Picture1 && isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            session_->PointerAt(ui_->Picture1->ToCanvasUnits(static_cast<QMouseEvent*>(event)->position()));
            break;
        case QEvent::Leave:
            session_->PointerAt(std::nullopt);
            break;
        case QEvent::MouseButtonPress:
            // The canvas takes every press and passes none up to the window; the back and
            // forward buttons' presses also go on to its MouseDown.
            GoByMouseButton(static_cast<QMouseEvent*>(event)->button());
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::mousePressEvent(QMouseEvent* event)
{
    if (!GoByMouseButton(event->button()))
        QMainWindow::mousePressEvent(event);
}

bool Form1::GoByMouseButton(Qt::MouseButton button)
{
    if (button == Qt::BackButton)
        Command([this] { session_->GoBack(); });
    else if (button == Qt::ForwardButton)
        Command([this] { session_->GoForward(); });
    else
        return false;
    return true;
}
