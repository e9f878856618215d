#include "app/explorecommands.h"

#include "colouring/builtingradients.h"
#include "gradienteditor/gradientdialog.h"
#include "locationio/gradientfile.h"
#include "locationio/bookmarks.h"
#include "locationio/locationfile.h"
#include "app/savedestination.h"
#include "mandelbrot/session.h"
#include "toolkit/filechooser.h"
#include "toolkit/messagebox.h"
#include "toolkit/placement.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {
const QString kTitle = QStringLiteral("Volutra's curves...");
// The object names of the palette items: the designed one, then one per built-in gradient.
const char* const kDesignedPalette = "mnuPaletteDesigned";
// Colour cycling: a hundredth of a repetition 25 times a second.
constexpr int kCycleMs = 40;
constexpr double kCycleStep = 0.01;
// What the editor starts from while the designed palette colours the picture.
constexpr std::string_view kFirstEditedGradient = "sea-and-sun";

QString GradientActionName(std::string_view key)
{
    QString name = QStringLiteral("mnuGradient");
    bool upper = true;
    for (const char c : key) {
        if (c == '-') {
            upper = true;
            continue;
        }
        name += upper ? QChar(c).toUpper() : QChar(c);
        upper = false;
    }
    return name;
}

// A local file among the dropped URLs, or nothing.
QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}
}

ExploreCommands::ExploreCommands(QWidget* window, QMenu* fileMenu, QAction* before, MandelbrotSession& session,
                                 std::function<Language()> language, std::function<void(std::function<void()>)> run)
    : QObject(window), window_(window), session_(session), language_(std::move(language)), run_(std::move(run))
{
    auto* open = new QAction(QStringLiteral("Open location..."), window);
    open->setObjectName(QStringLiteral("mnuOpenLocation"));
    auto* save = new QAction(QStringLiteral("Save location..."), window);
    save->setObjectName(QStringLiteral("mnuSaveLocation"));
    fileMenu->insertAction(before, open);
    fileMenu->insertAction(before, save);
    connect(open, &QAction::triggered, this, [this] { run_([this] { ChooseLocationToOpen(); }); });
    connect(save, &QAction::triggered, this, [this] { run_([this] { SaveLocation(); }); });
    AddColourMenu(fileMenu, before);
    AddBookmarksMenu(fileMenu, before);
    window_->setAcceptDrops(true);
    window_->installEventFilter(this);
}

QString LocationFileFaultText(Language language, const LocationFileFault& fault)
{
    switch (fault.kind) {
    case LocationFileFault::Kind::CannotRead: return fault.detail;
    case LocationFileFault::Kind::NoLocation: return ExtraTextIn(language, ExtraText::LocationNotInPng);
    case LocationFileFault::Kind::Malformed: return LocationFaultText(language, fault.parse);
    }
    return fault.detail;
}

QString ExploreCommands::Text(ExtraText text) const { return ExtraTextIn(language_(), text); }

void ExploreCommands::AddColourMenu(QMenu* fileMenu, QAction* before)
{
    auto* menu = new QMenu(QStringLiteral("Colour"), window_);
    menu->setObjectName(QStringLiteral("mnuColour"));
    palettes_ = new QActionGroup(menu);
    auto* designed = menu->addAction(QStringLiteral("Designed palette"));
    designed->setObjectName(QLatin1String(kDesignedPalette));
    designed->setCheckable(true);
    designed->setChecked(true);
    palettes_->addAction(designed);
    for (const BuiltInGradient& entry : BuiltInGradients()) {
        auto* action = menu->addAction(QString::fromStdString(entry.gradient.name));
        action->setObjectName(GradientActionName(entry.key));
        action->setData(QString::fromLatin1(entry.key.data(), static_cast<qsizetype>(entry.key.size())));
        action->setCheckable(true);
        palettes_->addAction(action);
    }
    auto* edit = menu->addAction(QStringLiteral("Edit gradient..."));
    edit->setObjectName(QStringLiteral("mnuEditGradient"));
    connect(edit, &QAction::triggered, this, [this] { run_([this] { EditGradient(); }); });
    menu->addSeparator();
    smooth_ = menu->addAction(QStringLiteral("Smooth colouring"));
    smooth_->setObjectName(QStringLiteral("mnuSmoothColour"));
    smooth_->setCheckable(true);
    cycling_ = menu->addAction(QStringLiteral("Colour cycling"));
    cycling_->setObjectName(QStringLiteral("mnuColourCycling"));
    cycling_->setCheckable(true);
    cycle_ = new QTimer(this);
    cycle_->setInterval(kCycleMs);
    connect(cycle_, &QTimer::timeout, this, &ExploreCommands::CycleStep);
    connect(cycling_, &QAction::toggled, this, [this](bool on) { on ? cycle_->start() : cycle_->stop(); });
    connect(palettes_, &QActionGroup::triggered, this, [this] { run_([this] { ApplyColouring(); }); });
    connect(smooth_, &QAction::triggered, this, [this] { run_([this] { ApplyColouring(); }); });
    fileMenu->insertMenu(before, menu);
}

void ExploreCommands::ApplyColouring()
{
    Colouring colouring = session_.CurrentColouring();
    colouring.mode = smooth_->isChecked() ? ColourMode::Smooth : ColourMode::Bands;
    const QAction* chosen = palettes_->checkedAction();
    const Gradient* gradient = chosen ? FindBuiltInGradient(chosen->data().toString().toStdString()) : nullptr;
    if (gradient)
        colouring.gradient = *gradient;
    else
        colouring.gradient.reset();
    session_.SetColouring(colouring);
}

// Colour cycling moves a gradient along the counts, recolouring the picture from the counts
// of its render; the designed palette has no offset and stays.
void ExploreCommands::CycleStep()
{
    Colouring colouring = session_.CurrentColouring();
    if (!colouring.gradient || session_.Busy())
        return;
    colouring.offset += kCycleStep;
    if (colouring.offset >= 1)
        colouring.offset -= 1;
    session_.SetColouring(colouring);
}

// The menu shows the session's colouring, after a location brought its own.
void ExploreCommands::ShowColouring()
{
    const Colouring& colouring = session_.CurrentColouring();
    smooth_->setChecked(colouring.mode == ColourMode::Smooth);
    for (QAction* action : palettes_->actions()) {
        const Gradient* gradient = FindBuiltInGradient(action->data().toString().toStdString());
        const bool match = colouring.gradient ? gradient && *gradient == *colouring.gradient : !gradient;
        action->setChecked(match);
    }
    if (colouring.gradient && !palettes_->checkedAction())
        for (QAction* action : palettes_->actions())
            action->setChecked(false);
}

void ExploreCommands::LanguageChanged()
{
    FillBookmarksMenu();
    if (editor_)
        editor_->SetLanguage(language_());
}

GradientDialog& ExploreCommands::GradientEditor()
{
    if (!editor_) {
        editor_ = new GradientDialog(window_);
        editor_->SetLanguage(language_());
        connect(editor_, &GradientDialog::ApplyRequested, this,
                [this](const Gradient& gradient, double period, double offset) {
                    run_([this, gradient, period, offset] { ApplyEditedGradient(gradient, period, offset); });
                });
        connect(editor_, &GradientDialog::SaveRequested, this,
                [this](const Gradient& gradient) { run_([this, gradient] { SaveGradient(gradient); }); });
        connect(editor_, &GradientDialog::OpenRequested, this, [this] { run_([this] { OpenGradient(); }); });
    }
    return *editor_;
}

// The editor opens on the colouring of the picture; open already, it keeps its edits.
void ExploreCommands::EditGradient()
{
    GradientDialog& editor = GradientEditor();
    if (!editor.isVisible()) {
        const Colouring& colouring = session_.CurrentColouring();
        editor.Load(colouring.gradient ? *colouring.gradient : *FindBuiltInGradient(kFirstEditedGradient),
                    colouring.period, colouring.offset);
        PlaceBeside(editor, *window_, 0);
    }
    editor.show();
    editor.raise();
    editor.activateWindow();
    // Its captions may have grown (another language) since it was last laid out: once shown
    // at the size they need, it is moved back onto the screen if it reaches past an edge.
    QTimer::singleShot(0, &editor, [&editor] { KeepOnScreen(editor); });
}

void ExploreCommands::ApplyEditedGradient(const Gradient& gradient, double period, double offset)
{
    Colouring colouring = session_.CurrentColouring();
    colouring.mode = smooth_->isChecked() ? ColourMode::Smooth : ColourMode::Bands;
    colouring.gradient = gradient;
    colouring.period = period;
    colouring.offset = offset;
    if (const auto fault = ColouringFault(colouring)) {
        // The editor's edits keep a gradient usable; this is a guard, not a path users take.
        ShowMessage(editor_, QString::fromStdString(*fault), MessageIcon::Error, kTitle);
        return;
    }
    session_.SetColouring(colouring);
    ShowColouring();
}

void ExploreCommands::SaveGradient(const Gradient& gradient)
{
    QString name = QString::fromStdString(gradient.name).simplified();
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("gradient");
    const std::optional<Destination> destination =
        ChooseDestination(editor_, {Text(ExtraText::GradientSaveTitle), gradientDirectory_, name + QStringLiteral(".ggr"),
                                    {Text(ExtraText::GradientFilter)}},
                          {QStringLiteral("ggr")}, language_());
    if (!destination)
        return;
    const QString& path = destination->path;
    if (const auto error = WriteGradientFile(gradient, path))
        ShowMessage(editor_, Text(ExtraText::GradientSaveFailed).arg(QDir::toNativeSeparators(path), *error),
                    MessageIcon::Error, kTitle);
    else
        gradientDirectory_ = QFileInfo(path).absolutePath();
}

// A file that cannot be read or used is named with the reason, and the editor keeps its gradient.
void ExploreCommands::OpenGradient()
{
    const std::optional<FileChoice> choice = ChooseFileToOpen(
        editor_, {Text(ExtraText::GradientOpenTitle), gradientDirectory_, {}, {Text(ExtraText::GradientFilter)}});
    if (!choice || choice->path.isEmpty())
        return;
    auto result = ReadGradientFile(choice->path);
    if (auto* fault = std::get_if<GradientFileFault>(&result)) {
        const QString reason = fault->malformed ? LocationFaultText(language_(), fault->parse) : fault->reason;
        ShowMessage(editor_, Text(ExtraText::GradientOpenFailed).arg(QDir::toNativeSeparators(choice->path), reason),
                    MessageIcon::Error, kTitle);
        return;
    }
    editor_->SetGradient(std::get<Gradient>(result));
    gradientDirectory_ = QFileInfo(choice->path).absolutePath();
}

namespace {
std::function<std::optional<QString>(const QString&)>& NameHandler()
{
    static std::function<std::optional<QString>(const QString&)> handler;
    return handler;
}
}

void ExploreCommands::SetBookmarkNameHandler(std::function<std::optional<QString>(const QString&)> handler)
{
    NameHandler() = std::move(handler);
}

void ExploreCommands::AddBookmarksMenu(QMenu* fileMenu, QAction* before)
{
    bookmarks_ = new QMenu(QStringLiteral("Bookmarks"), window_);
    bookmarks_->setObjectName(QStringLiteral("mnuBookmarks"));
    fileMenu->insertMenu(before, bookmarks_);
    FillBookmarksMenu();
}

// Add, then one item per bookmark that goes to it, then a Delete submenu with the same names.
void ExploreCommands::FillBookmarksMenu()
{
    bookmarks_->clear();
    for (QObject* child : bookmarks_->children())
        if (qobject_cast<QMenu*>(child))
            child->deleteLater();
    auto* add = bookmarks_->addAction(Text(ExtraText::BookmarkAdd));
    add->setObjectName(QStringLiteral("mnuBookmarkAdd"));
    connect(add, &QAction::triggered, this, [this] { run_([this] { AddBookmark(); }); });
    const QVector<Bookmark> stored = LoadBookmarks();
    if (stored.isEmpty())
        return;
    bookmarks_->addSeparator();
    for (int i = 0; i < stored.size(); ++i) {
        auto* go = bookmarks_->addAction(stored[i].name);
        go->setObjectName(QStringLiteral("mnuBookmark%1").arg(i + 1));
        const Location location = stored[i].location;
        connect(go, &QAction::triggered, this, [this, location] {
            run_([this, location] {
                if (const auto refused = session_.GoTo(location))
                    ShowMessage(window_, *refused, MessageIcon::Error, kTitle);
                else
                    ShowColouring();
            });
        });
    }
    bookmarks_->addSeparator();
    QMenu* remove = bookmarks_->addMenu(Text(ExtraText::BookmarkDelete));
    remove->setObjectName(QStringLiteral("mnuBookmarkDelete"));
    for (int i = 0; i < stored.size(); ++i) {
        auto* item = remove->addAction(stored[i].name);
        item->setObjectName(QStringLiteral("mnuBookmarkDelete%1").arg(i + 1));
        connect(item, &QAction::triggered, this, [this, i] {
            run_([this, i] {
                QVector<Bookmark> now = LoadBookmarks();
                if (i < now.size())
                    now.removeAt(i);
                StoreBookmarks(now);
                FillBookmarksMenu();
            });
        });
    }
}

void ExploreCommands::AddBookmark()
{
    const std::optional<Location> location = session_.CurrentLocation();
    if (!location) {
        ShowMessage(window_, Text(ExtraText::LocationNothingToSave), MessageIcon::Information, kTitle);
        return;
    }
    QVector<Bookmark> stored = LoadBookmarks();
    if (stored.size() >= kMaxBookmarks) {
        ShowMessage(window_, Text(ExtraText::BookmarksFull).arg(kMaxBookmarks), MessageIcon::Information, kTitle);
        return;
    }
    const QString suggested = Text(ExtraText::BookmarkSuggested).arg(stored.size() + 1);
    std::optional<QString> name;
    if (NameHandler()) {
        name = NameHandler()(suggested);
    } else {
        bool ok = false;
        const QString typed = QInputDialog::getText(window_, Text(ExtraText::BookmarkAdd), Text(ExtraText::BookmarkName),
                                                    QLineEdit::Normal, suggested, &ok);
        if (ok)
            name = typed;
    }
    if (!name)
        return;
    const QString trimmed = name->simplified().left(kMaxBookmarkName);
    stored.push_back({trimmed.isEmpty() ? suggested : trimmed, *location});
    StoreBookmarks(stored);
    FillBookmarksMenu();
}

void ExploreCommands::ChooseLocationToOpen()
{
    const QString path = QFileDialog::getOpenFileName(window_, Text(ExtraText::LocationOpenTitle), directory_,
                                                      Text(ExtraText::LocationFilter));
    if (!path.isEmpty())
        OpenLocation(path);
}

void ExploreCommands::OpenLocation(const QString& path)
{
    auto result = ReadLocationFile(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (auto* fault = std::get_if<LocationFileFault>(&result)) {
        ShowMessage(window_, Text(ExtraText::LocationOpenFailed).arg(shown, LocationFileFaultText(language_(), *fault)),
                    MessageIcon::Error, kTitle);
        return;
    }
    if (const auto refused = session_.GoTo(std::get<Location>(result))) {
        ShowMessage(window_, Text(ExtraText::LocationOpenFailed).arg(shown, *refused), MessageIcon::Error, kTitle);
        return;
    }
    directory_ = QFileInfo(path).absolutePath();
    ShowColouring();
}

void ExploreCommands::SaveLocation()
{
    const std::optional<Location> location = session_.CurrentLocation();
    if (!location) {
        ShowMessage(window_, Text(ExtraText::LocationNothingToSave), MessageIcon::Information, kTitle);
        return;
    }
    const std::optional<Destination> destination = ChooseDestination(
        window_, {Text(ExtraText::LocationSaveTitle), directory_, QStringLiteral("place.volutra"),
                  {Text(ExtraText::LocationSaveFilter)}},
        {QStringLiteral("volutra")}, language_());
    if (!destination)
        return;
    const QString& path = destination->path;
    if (const auto error = WriteLocationFile(*location, path))
        ShowMessage(window_, Text(ExtraText::LocationSaveFailed).arg(QDir::toNativeSeparators(path), *error),
                    MessageIcon::Error, kTitle);
    else
        directory_ = QFileInfo(path).absolutePath();
}

bool ExploreCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!DroppedFile(enter->mimeData()).isEmpty()) {
            enter->acceptProposedAction();
            return true;
        }
    } else if (watched == window_ && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DroppedFile(drop->mimeData());
        if (!path.isEmpty()) {
            drop->acceptProposedAction();
            run_([this, path] { OpenLocation(path); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
