// The main window's commands beyond its design: saving the picture, exporting the
// Mandelbrot view at a higher density, Back and Forward among views, the status bar,
// Esc during a render, and their captions in both languages.
#include "fileanswers.h"
#include "form1driver.h"

#include "engine/engine.h"
#include "mandelbrot/form3.h"
#include "colouring/pointcolour.h"
#include "toolkit/design.h"
#include "toolkit/filechooser.h"
#include "toolkit/startup.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QDir>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <set>
#include <vector>

namespace {
// The three figure names go to PickFigure as the entries to choose in the figure list, and the
// tests compare against them to decide how a figure is drawn. They have to match the list letter
// for letter.
const QString kKoch = QStringLiteral("Кривая Коха");
const QString kHilbert = QStringLiteral("Кривая Гильберта");
const QString kMandelbrot = QStringLiteral("Множество Мандельброта");
// Both filters are compared whole with what a file request offers, so a changed word or pattern in
// the program's filter has to be changed here as well.
const QString kPngFilter = QStringLiteral("PNG image (*.png)");
const QString kSvgFilter = QStringLiteral("SVG drawing (*.svg)");

// What a user finds in an SVG drawing: its line segments, the colours they are
// stroked in, and the colour the drawing is filled with first.
struct SvgContents {
    // Stays false when the file does not open, when a path element turns up, or when the XML is
    // broken or cut short. The other fields mean something only once this is true.
    bool valid = false;
    QString viewBox;
    // Summed over all polylines and lines, so it does not depend on how the drawing is divided
    // into elements.
    int segments = 0;
    // A set, so thousands of polylines in one colour leave one entry. Comparing it with a
    // one-element set shows that no line has another colour.
    std::set<QString> strokes;
    QString firstFill;
};

// Walks the XML once, keeping the attributes of the elements still open on a stack, so that a
// shape can be given the stroke or fill set on a group around it.
SvgContents ReadSvg(const QString& path)
{
    SvgContents contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return contents;
    QXmlStreamReader xml(&file);
    // Qt's generator puts the pen and brush on enclosing groups.
    std::vector<QXmlStreamAttributes> open;
    // Searches from the innermost open element outwards, so the nearest setting wins, as in SVG
    // itself. The stack is captured by reference and is therefore the current one at each call.
    // Without a match the result is an empty string.
    const auto inherited = [&open](const char* name) {
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (it->hasAttribute(QLatin1String(name)))
                return it->value(QLatin1String(name)).toString();
        return QString();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // The reader reports an end for self-closing elements too, so each pop matches one push
        // and the stack holds just the enclosing elements.
        if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Pushed before the element is examined, so that its own stroke or fill is found ahead of
        // those of the groups around it.
        open.push_back(xml.attributes());
        const QStringView name = xml.name();
        if (name == QLatin1String("svg"))
            contents.viewBox = xml.attributes().value(QLatin1String("viewBox")).toString();
        int segments = 0;
        if (name == QLatin1String("polyline")) {
            const QString points = xml.attributes().value(QLatin1String("points")).toString();
            // Points are pairs parted by spaces, and n points make n - 1 lines: "0,0 5,0 5,5"
            // splits into three parts and counts two. Empty parts are skipped so a trailing space
            // adds no point. An empty list gives -1, which the test for more than zero below
            // drops.
            segments = static_cast<int>(points.split(QLatin1Char(' '), Qt::SkipEmptyParts).size()) - 1;
        } else if (name == QLatin1String("line")) {
            segments = 1;
        } else if (name == QLatin1String("path")) {
            // Not what the program writes; a path would hide its segments from this count.
            return contents;
        } else if (name == QLatin1String("rect") && contents.firstFill.isEmpty()) {
            // The first rectangle with a fill is taken for the background, and later ones leave it
            // alone. A rectangle without a fill keeps the field empty, so the next one is tried.
            contents.firstFill = inherited("fill");
        }
        if (segments > 0) {
            contents.segments += segments;
            contents.strokes.insert(inherited("stroke"));
        }
    }
    // The loop also ends at an XML error, because atEnd is then true. Reaching this line is
    // therefore no proof of a whole document, and the error has to be asked for.
    contents.valid = !xml.hasError();
    return contents;
}

// Gives the form "#rrggbb" in lower case, without alpha, to be compared as text with the colours
// in the drawing: red 200, green 30, blue 40 becomes "#c81e28".
QString Hex(Colour colour)
{
    return QColor::fromRgb(ToArgb(colour)).name();
}

// Hidden and system files are listed too, so a temporary file left behind by a save would show.
// Folders are not listed, which failedSaveIsReported relies on for its folder "taken.png".
QStringList FilesIn(const QString& directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
}

// Each test function, and each row of its data, runs between init and cleanup with a window, a
// folder and file answers of its own, so no history, message or saved file carries over. The
// helpers set the dialogs' fields, start a command and wait for the driver to settle; the tests
// then compare pictures, views, captions and the files in the folder.
class TstExtras : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void savedPngReadsBackAsTheCanvas_data();
    void savedPngReadsBackAsTheCanvas();
    void savedSvgHoldsTheCurvesLines_data();
    void savedSvgHoldsTheCurvesLines();
    void svgOnlyWhileTheCanvasShowsACurve_data();
    void svgOnlyWhileTheCanvasShowsACurve();
    void failedSaveIsReported_data();
    void failedSaveIsReported();

    void doubleDensityExportEqualsTheEngineAtTheDoubledGrid();
    void cancelledExportWritesNothing();
    void exportNeedsARenderedView();

    void backAndForwardRetraceTheViews();
    void backAndForwardFromKeysAndMouseButtons_data();
    void backAndForwardFromKeysAndMouseButtons();
    void clickAfterBackDropsTheViewsAhead();
    void drawStartsANewHistory();

    void statusBarSitsBelowTheDesignedClientArea();
    void statusShowsThePointUnderThePointer_data();
    void statusShowsThePointUnderThePointer();
    void statusWarnsNearTheLimitOfDoubles();
    void statusIsEmptyWithoutAMandelbrotPicture();
    void statusTellsOfTheViewADrawIsDrawing();

    void escapeStopsARenderAndKeepsItsView_data();
    void escapeStopsARenderAndKeepsItsView();

    void extraCaptions_data();
    void extraCaptions();

private:
    void DrawCurve(const QString& figure, const QString& order);
    void DrawMandelbrot(const QString& count, const QString& zoom);
    void SetZoom(const QString& zoom);
    void Click(int button, float x, float y);
    // Answers the next file dialog with the file, under the filter.
    void AnswerFile(const QString& path, const QString& filter = kPngFilter);
    void Trigger(const char* action);
    QString Readout(const char* name) const;
    QString Status(const char* name) const;
    ZoomState View() const;
    void Choose(Language language);
    // Looked up at each call, because the window and its canvas are made anew for each test.
    PictureBox* Picture() const { return driver_->Find<PictureBox>(QStringLiteral("Picture1")); }

    std::unique_ptr<Form1Driver> driver_;
    std::unique_ptr<QTemporaryDir> directory_;
    std::unique_ptr<FileAnswers> files_;
};

void TstExtras::initTestCase()
{
    InitToolkit();
}

// The file answers and the folder are ready before the window exists. The window has to be
// exposed, since the tests send it keys and mouse events and ask whether its labels are visible.
void TstExtras::init()
{
    files_ = std::make_unique<FileAnswers>();
    directory_ = std::make_unique<QTemporaryDir>();
    QVERIFY(directory_->isValid());
    driver_ = std::make_unique<Form1Driver>();
    QVERIFY(driver_->exposed);
}

// The window goes first, while the file answers and the folder are still there. Left to the
// members' own destruction the order would be the reverse, with the window last.
void TstExtras::cleanup()
{
    driver_.reset();
    files_.reset();
    directory_.reset();
}

// Writes the order straight into the figure's dialog without opening it, then draws. A name other
// than kKoch is taken for the Hilbert curve. The casts give both branches one type, as the two
// dialogs are of different classes.
void TstExtras::DrawCurve(const QString& figure, const QString& order)
{
    QVERIFY(driver_->PickFigure(figure));
    QWidget& dialog = figure == kKoch ? static_cast<QWidget&>(driver_->form1.KochDialog())
                                      : static_cast<QWidget&>(driver_->form1.HilbertDialog());
    Form1Driver::OrderBox(&dialog)->setText(order);
    QVERIFY(driver_->Draw());
}

// The count is used by the Draw itself, while the zoom is the step for the clicks that follow.
// Draw neither applies it nor resets the running total.
void TstExtras::DrawMandelbrot(const QString& count, const QString& zoom)
{
    QVERIFY(driver_->PickFigure(kMandelbrot));
    driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(QStringLiteral("txtCountColors"))->setText(count);
    SetZoom(zoom);
    QVERIFY(driver_->Draw());
}

// Takes effect at the next click. The view already shown and its total stay as they are.
void TstExtras::SetZoom(const QString& zoom)
{
    driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(QStringLiteral("txtz00m"))->setText(zoom);
}

// Emits the canvas's signal in canvas units instead of sending a mouse event, so a position may
// lie between pixels. Button 1 zooms in and adds the zoom field to the total; button 2 zooms out
// and subtracts it. Settle then waits, so the view and picture read afterwards are those of this
// click.
void TstExtras::Click(int button, float x, float y)
{
    emit Picture()->MouseDown(button, x, y);
    QVERIFY(driver_->Settle());
}

// Has to be called before the command is started, since the file dialog is answered while the
// command runs.
void TstExtras::AnswerFile(const QString& path, const QString& filter)
{
    files_->answer = FileChoice{path, filter};
}

// Triggering a disabled QAction does nothing, and the test would go on to compare a state that
// never changed. So the action must exist and be enabled first, and a failure gives its name.
void TstExtras::Trigger(const char* action)
{
    QAction* found = driver_->Action(QLatin1String(action));
    QVERIFY2(found, action);
    QVERIFY2(found->isEnabled(), action);
    found->trigger();
    QVERIFY(driver_->Settle());
}

QString TstExtras::Readout(const char* name) const
{
    return driver_->Find<QLineEdit>(QLatin1String(name))->text();
}

// A missing label gives a text of its own and not an empty one, because several tests expect an
// empty label and would otherwise pass without it.
QString TstExtras::Status(const char* name) const
{
    const auto* label = driver_->form1.statusBar()->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Returns a copy, so a view kept by a test stays as it was while the session moves on.
ZoomState TstExtras::View() const
{
    return driver_->Session().View();
}

void TstExtras::Choose(Language language)
{
    driver_->Action(language == Language::Russian ? QStringLiteral("mnuRussian") : QStringLiteral("mnuEnglish"))->trigger();
}

// Compares the doubles exactly, without a tolerance: Back and Forward have to bring back the very
// same view, not one computed again with rounding. QCOMPARE uses this for views.
bool operator==(const ZoomState& a, const ZoomState& b)
{
    return a.view.viewScale == b.view.viewScale && a.view.offsetX == b.view.offsetX
           && a.view.offsetY == b.view.offsetY && a.totalZoom == b.totalZoom;
}

// QCOMPARE prints views with this when they differ. Seventeen significant digits tell any two
// doubles apart, so a difference in the last bit shows in the message. The caller owns the
// returned text, and QCOMPARE frees it.
char* toString(const ZoomState& state)
{
    return QTest::toString(QStringLiteral("scale %1 at (%2, %3), total %4")
                               .arg(state.view.viewScale, 0, 'g', 17)
                               .arg(state.view.offsetX, 0, 'g', 17)
                               .arg(state.view.offsetY, 0, 'g', 17)
                               .arg(state.totalZoom));
}

// ---- Save picture

void TstExtras::savedPngReadsBackAsTheCanvas_data()
{
    QTest::addColumn<QString>("figure");  // empty: nothing drawn
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<bool>("svgOffered");
    QTest::newRow("Koch curve") << kKoch << "4" << "koch.png" << true;
    QTest::newRow("Hilbert curve") << kHilbert << "5" << "hilbert.png" << true;
    QTest::newRow("Mandelbrot set") << kMandelbrot << "100" << "mandelbrot.png" << false;
    // With both strings empty neither draw helper runs, so the canvas is saved as the window
    // starts with it. The suggested name is then a general one, and no SVG is offered.
    QTest::newRow("empty canvas") << QString() << QString() << "picture.png" << false;
}

// Saves by the keyboard shortcut what each row draws, then reads the file back and compares it
// with the canvas pixel by pixel.
void TstExtras::savedPngReadsBackAsTheCanvas()
{
    QFETCH(QString, figure);
    QFETCH(QString, parameter);
    QFETCH(QString, suggested);
    QFETCH(bool, svgOffered);
    if (figure == kMandelbrot)
        DrawMandelbrot(parameter, "1");
    else if (!figure.isEmpty())
        DrawCurve(figure, parameter);
    // Whatever drawing may have reported is dropped, so the check further down speaks of the save
    // alone.
    driver_->messages.clear();
    // Typed without a suffix: the selected filter's is added.
    AnswerFile(directory_->filePath("saved"));
    QTest::keyClick(&driver_->form1, Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(files_->requests.size(), 1u);
    QCOMPARE(files_->requests[0].suggestedName, suggested);
    // Compared as a truth value, so a row fails both when SVG is missing for a curve and when it
    // is offered for anything else.
    QCOMPARE(files_->requests[0].filters.contains(kSvgFilter), svgOffered);
    QCOMPARE(files_->requests[0].filters.constFirst(), kPngFilter);
    QVERIFY(driver_->messages.empty());
    // Only the file itself: nothing left over from writing it.
    QCOMPARE(FilesIn(directory_->path()), QStringList{"saved.png"});
    QImageReader reader(directory_->filePath("saved.png"));
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved = reader.read();
    const QImage canvas = driver_->Picture();
    QCOMPARE(saved.size(), canvas.size());
    // The grid runs from 0 to 640 with both ends included, which makes 641 columns.
    QCOMPARE(saved.width(), 641);
    // Images in different formats compare unequal even when their pixels agree, and the PNG reader
    // chooses its own format. Both are therefore brought to one format without alpha.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), canvas.convertToFormat(QImage::Format_RGB32));
}

void TstExtras::savedSvgHoldsTheCurvesLines_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("order");
    // A Koch curve of order n has 4^(n-1) lines: order 1 has 1, order 3 has 16, order 4 has 64. A
    // Hilbert curve of order n has 4^n - 1: order 3 has 63 and order 7 has 16383.
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("recolourAfter");  // the line colour changes after drawing
    QTest::newRow("Koch order 1") << kKoch << "1" << 1 << false;
    QTest::newRow("Koch order 4") << kKoch << "4" << 64 << false;
    QTest::newRow("Hilbert order 3") << kHilbert << "3" << 63 << false;
    // Long enough to be written as several polylines.
    QTest::newRow("Hilbert order 7") << kHilbert << "7" << 16383 << false;
    QTest::newRow("line colour changed afterwards") << kKoch << "3" << 16 << true;
}

void TstExtras::savedSvgHoldsTheCurvesLines()
{
    QFETCH(QString, figure);
    QFETCH(QString, order);
    QFETCH(int, lines);
    QFETCH(bool, recolourAfter);
    constexpr Colour kLines = RgbColour(200, 30, 40);
    constexpr Colour kBackground = RgbColour(10, 60, 90);
    // Set before drawing, because the SVG is expected in the colours the curve was drawn with. One
    // row changes the line colour to green afterwards and still expects the first one in the file.
    driver_->Canvas().SetBackColor(kBackground);
    driver_->Canvas().SetForeColor(kLines);
    DrawCurve(figure, order);
    if (recolourAfter)
        driver_->Canvas().SetForeColor(RgbColour(0, 255, 0));
    // The suffix chooses the format, whatever filter is selected.
    AnswerFile(directory_->filePath("curve.svg"));
    Trigger("mnuSavePicture");

    QVERIFY(driver_->messages.empty());
    QCOMPARE(FilesIn(directory_->path()), QStringList{"curve.svg"});
    const SvgContents svg = ReadSvg(directory_->filePath("curve.svg"));
    // Asked first, because the counts and colours of a drawing read only in part would say
    // nothing.
    QVERIFY(svg.valid);
    QCOMPARE(svg.viewBox, QStringLiteral("0 0 641 %1").arg(driver_->Picture().height()));
    // This also covers the joints of a curve written in several polylines. If one did not start at
    // the last point of the one before, a line would be lost at each joint and the sum would fall
    // short.
    QCOMPARE(svg.segments, lines);
    QCOMPARE(svg.strokes, std::set<QString>{Hex(kLines)});
    QCOMPARE(svg.firstFill, Hex(kBackground));
}

void TstExtras::svgOnlyWhileTheCanvasShowsACurve_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("afterwards");  // "", "clear" or "background"
    QTest::addColumn<bool>("svgOffered");
    QTest::newRow("Mandelbrot set") << kMandelbrot << "50" << "" << false;
    QTest::newRow("Koch curve cleared") << kKoch << "3" << "clear" << false;
    QTest::newRow("Koch curve under a new background") << kKoch << "3" << "background" << false;
    // Order 11 has 4^10 = 1,048,576 lines and can still be saved as SVG. Order 12 has four times
    // as many, 4,194,304, and can not.
    QTest::newRow("Koch order 11, at the most lines") << kKoch << "11" << "" << true;
    QTest::newRow("Koch order 12, beyond") << kKoch << "12" << "" << false;
}

// Where SVG is offered the dialog is cancelled and no file may appear. Where it is not, the answer
// asks for SVG all the same, by suffix and by filter, and the program has to refuse with one
// message and write nothing.
void TstExtras::svgOnlyWhileTheCanvasShowsACurve()
{
    QFETCH(QString, figure);
    QFETCH(QString, parameter);
    QFETCH(QString, afterwards);
    QFETCH(bool, svgOffered);
    if (figure == kMandelbrot)
        DrawMandelbrot(parameter, "1");
    else
        DrawCurve(figure, parameter);
    if (afterwards == QLatin1String("clear")) {
        QVERIFY(Form1Driver::Click(&driver_->form1, QStringLiteral("cmdClear")));
    } else if (afterwards == QLatin1String("background")) {
        // The Koch dialog's Background button, as a user changes the canvas colour.
        driver_->chooserAnswer = RgbColour(1, 2, 3);
        QWidget* dialog = driver_->OpenDialog(QStringLiteral("mnuKohOption"));
        QVERIFY(dialog);
        // The dialog is then left by its Cancel button, and the row still expects SVG to be gone:
        // the new background counts from the moment it is chosen.
        QVERIFY(Form1Driver::Click(dialog, QStringLiteral("BackgroundOptionKoha")));
        QVERIFY(Form1Driver::Click(dialog, QStringLiteral("KohaCmdCancel")));
    }
    driver_->messages.clear();
    if (svgOffered) {
        files_->answer.reset();  // the user cancels: nothing is written
        Trigger("mnuSavePicture");
        QCOMPARE(files_->requests.size(), 1u);
        QVERIFY(files_->requests[0].filters.contains(kSvgFilter));
        QVERIFY(driver_->messages.empty());
        QCOMPARE(FilesIn(directory_->path()), QStringList());
        return;
    }
    AnswerFile(directory_->filePath("wanted.svg"), kSvgFilter);
    Trigger("mnuSavePicture");
    QCOMPARE(files_->requests.size(), 1u);
    // The whole list is compared, so PNG must be the single filter offered.
    QCOMPARE(files_->requests[0].filters, QStringList{kPngFilter});
    QCOMPARE(driver_->messages.size(), 1u);
    // An information and not an error, as no save was tried. Its text points to PNG, the format
    // that is left.
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Information);
    QVERIFY2(driver_->messages[0].text.contains("PNG"), qPrintable(driver_->messages[0].text));
    QCOMPARE(FilesIn(directory_->path()), QStringList());
}

void TstExtras::failedSaveIsReported_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("folder that does not exist") << "missing/folder/picture.png";
    QTest::newRow("name of a folder") << "taken.png";
}

void TstExtras::failedSaveIsReported()
{
    QFETCH(QString, relativePath);
    // Made for both rows, though one alone saves to it. It does not disturb the other, since
    // FilesIn leaves folders out.
    QVERIFY(QDir(directory_->path()).mkdir("taken.png"));
    DrawCurve(kKoch, "2");
    driver_->messages.clear();
    const QString path = directory_->filePath(relativePath);
    AnswerFile(path);
    Trigger("mnuSavePicture");
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Error);
    // Just the start of the message is fixed, up to the path in the platform's own notation; the
    // text after it is left open.
    QVERIFY2(driver_->messages[0].text.startsWith("The picture was not saved to " + QDir::toNativeSeparators(path)),
             qPrintable(driver_->messages[0].text));
    QCOMPARE(FilesIn(directory_->path()), QStringList());
    // A failed save must not have replaced the folder with a file of the same name.
    QVERIFY(QFileInfo(directory_->filePath("taken.png")).isDir());
}

// ---- Export of the Mandelbrot view

void TstExtras::doubleDensityExportEqualsTheEngineAtTheDoubledGrid()
{
    DrawMandelbrot("100", "1");
    Click(1, 400, 300);  // a view that is not Draw's, with offsets that are not round
    const ZoomState view = View();
    const QImage canvas = driver_->Picture();
    AnswerFile(directory_->filePath("dense"));
    Trigger("mnuExport2x");
    QVERIFY(driver_->messages.empty());
    QCOMPARE(files_->requests.size(), 1u);
    QCOMPARE(files_->requests[0].filters, QStringList{kPngFilter});
    const QImage exported(directory_->filePath("dense.png"));
    // Twice the density puts one point between each two neighbours: 2 × 640 + 1 = 1281.
    QCOMPARE(exported.size(), QSize(1281, 1281));
    QCOMPARE(driver_->form1.statusBar()->currentMessage(),
             "Saved " + QDir::toNativeSeparators(directory_->filePath("dense.png")) + " (1281 × 1281)");
    // It gives way to the point's readout once the pointer moves over the picture.
    auto* picture = driver_->Find<QWidget>(QStringLiteral("Picture1"));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), picture->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &move);
    QVERIFY(driver_->form1.statusBar()->currentMessage().isEmpty());
    QVERIFY(driver_->Find<QLabel>(QStringLiteral("statusPoint"))->isVisible());

    // The engine at the doubled grid: 1280 x 1280 over the same region, half the scale.
    const MandelbrotSession& session = driver_->Session();
    std::vector<std::int32_t> counts(1281 * 1281);
    EngineJob job;
    // Half the scale on twice the grid covers the same region, so point 2i falls on the canvas's
    // point i. With scale s, canvas point 400 lies at (400 - 320) / 100 × s = 0.8s from the
    // centre, and export point 800 at (800 - 640) / 100 × s / 2 = 0.8s.
    job.view = {view.view.viewScale / 2, view.view.offsetX, view.view.offsetY};
    job.gridWidth = 1280;
    job.gridHeight = 1280;
    job.maxIterations = session.MaxIterations();
    job.counts = counts.data();
    ComputeIterations(EngineKind::Reference, job);
    // Mismatches are counted and compared once, instead of a QCOMPARE for each of the 1,640,961
    // points.
    int wrong = 0;
    for (int i = 0; i <= 1280; ++i)
        for (int j = 0; j <= 1280; ++j) {
            // The counts are stored column by column, with i as x and j as y: the point (2, 5) is
            // at 2 × 1281 + 5 = 2567.
            const Colour expected = PointColour(counts[i * 1281 + j], session.MaxIterations(), session.Palette().data());
            wrong += FromArgb(exported.pixel(i, j)) != expected;
        }
    // A failure returns from the test here, so the counter is still zero when the next loop goes
    // on with it. That loop masks off the alpha byte, as the two images may hold different values
    // there.
    QCOMPARE(wrong, 0);
    // Every other point is a point of the picture on the canvas.
    for (int i = 0; i <= 640; ++i)
        for (int j = 0; j <= 640; ++j)
            wrong += (exported.pixel(2 * i, 2 * j) & 0xFFFFFF) != (canvas.pixel(i, j) & 0xFFFFFF);
    QCOMPARE(wrong, 0);
}

// The high count and the eightfold grid make the export last long enough to be interrupted.
// Trigger returns only once everything has settled, so the click on Cancel has to come from a
// timer started before it, which fires while the export handles events.
void TstExtras::cancelledExportWritesNothing()
{
    DrawMandelbrot("1000000", "1");
    AnswerFile(directory_->filePath("never.png"));
    bool cancelled = false;
    // The user presses Cancel in the progress window while the export runs.
    QTimer pressCancel;
    connect(&pressCancel, &QTimer::timeout, this, [&] {
        auto* progress = driver_->form1.findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
        // The timer may fire before the progress window exists or is shown. It then does nothing
        // and tries again 5 ms later.
        if (progress && progress->isVisible()) {
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            cancelled = true;
            pressCancel.stop();
        }
    });
    pressCancel.start(5);
    Trigger("mnuExport8x");
    // Shows that the button was really pressed. Without this an export that never showed its
    // window could pass for a cancelled one.
    QVERIFY(cancelled);
    QVERIFY(driver_->messages.empty());
    QCOMPARE(FilesIn(directory_->path()), QStringList());
}

// Export is disabled before the first render, enabled by one, and disabled again by a Draw that
// leaves no view.
void TstExtras::exportNeedsARenderedView()
{
    QAction* export2x = driver_->Action("mnuExport2x");
    QVERIFY(!export2x->isEnabled());
    DrawMandelbrot("20", "1");
    QVERIFY(export2x->isEnabled());
    // A Draw refused for its zero count renders no view.
    driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(QStringLiteral("txtCountColors"))->setText("0");
    // The driver reports success for the refused Draw as well, so its result does not tell whether
    // a view was rendered. The state of the actions does.
    QVERIFY(driver_->Draw());
    QVERIFY(!export2x->isEnabled());
    QVERIFY(!driver_->Action("mnuExport8x")->isEnabled());
}

// ---- Back and Forward

void TstExtras::backAndForwardRetraceTheViews()
{
    DrawMandelbrot("60", "1");
    const ZoomState drawn = View();
    const QImage drawnPicture = driver_->Picture();
    Click(1, 420, 280);
    const ZoomState first = View();
    // Changes the step between the two clicks, so Back has to restore the total kept with the view
    // and can't work it out from the zoom field.
    SetZoom("3");
    Click(2, 100, 500);
    const ZoomState second = View();
    const QImage secondPicture = driver_->Picture();
    QVERIFY(!driver_->Action("mnuForward")->isEnabled());

    Trigger("mnuBack");
    QCOMPARE(View(), first);
    QCOMPARE(Readout("z00m"), QStringLiteral("x1"));
    Trigger("mnuBack");
    QCOMPARE(View(), drawn);
    QCOMPARE(Readout("z00m"), QStringLiteral("x0"));
    QCOMPARE(driver_->Picture(), drawnPicture);
    QVERIFY(!driver_->Action("mnuBack")->isEnabled());

    Trigger("mnuForward");
    QCOMPARE(View(), first);
    Trigger("mnuForward");
    QCOMPARE(View(), second);
    QCOMPARE(Readout("z00m"), QStringLiteral("x-2"));
    QCOMPARE(driver_->Picture(), secondPicture);
    QVERIFY(!driver_->Action("mnuForward")->isEnabled());
    // The readout ends in a time, so the last step was rendered to its end and not cancelled.
    QVERIFY(Readout("txt").endsWith(" sec."));
}

void TstExtras::backAndForwardFromKeysAndMouseButtons_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Alt+Left and Alt+Right") << "keys";
    QTest::newRow("mouse buttons over the canvas") << "canvas";
    QTest::newRow("mouse buttons over the window") << "window";
}

void TstExtras::backAndForwardFromKeysAndMouseButtons()
{
    QFETCH(QString, way);
    DrawMandelbrot("30", "2");
    const ZoomState drawn = View();
    Click(1, 300, 300);
    const ZoomState zoomed = View();
    // Sends the real key or mouse button instead of triggering the menu action, as it is the way
    // in that is tested. Frame1 stands for a place in the window outside the canvas.
    const auto go = [&](bool back) {
        if (way == QLatin1String("keys"))
            QTest::keyClick(&driver_->form1, back ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
        else
            QTest::mouseClick(way == QLatin1String("canvas") ? static_cast<QWidget*>(Picture())
                                                             : driver_->Find<QWidget>(QStringLiteral("Frame1")),
                              back ? Qt::BackButton : Qt::ForwardButton);
        QVERIFY(driver_->Settle());
    };
    go(true);
    QCOMPARE(View(), drawn);
    go(true);  // nothing further back
    QCOMPARE(View(), drawn);
    // One step forward is enough although Back was pressed twice: the second press had nowhere to
    // go and must not have moved the position.
    go(false);
    QCOMPARE(View(), zoomed);
    QCOMPARE(Readout("z00m"), QStringLiteral("x2"));
}

// The history is first Draw, from, and a third view. Back returns to from, and the new click
// replaces the third view, leaving Draw, from, reached.
void TstExtras::clickAfterBackDropsTheViewsAhead()
{
    DrawMandelbrot("30", "1");
    Click(1, 420, 280);
    const ZoomState from = View();
    Click(1, 320, 320);
    Trigger("mnuBack");
    QVERIFY(driver_->Action("mnuForward")->isEnabled());
    Click(2, 200, 200);
    const ZoomState reached = View();
    QVERIFY(!driver_->Action("mnuForward")->isEnabled());
    // Back leads to the view the click was made in, not to the one dropped.
    Trigger("mnuBack");
    QCOMPARE(View(), from);
    Trigger("mnuForward");
    QCOMPARE(View(), reached);
    QVERIFY(!driver_->Action("mnuForward")->isEnabled());
}

void TstExtras::drawStartsANewHistory()
{
    DrawMandelbrot("30", "1");
    Click(1, 420, 280);
    QVERIFY(driver_->Action("mnuBack")->isEnabled());
    // Pressed directly on the driver, without the helper, so the dialog's fields stay as they
    // were.
    QVERIFY(driver_->Draw());
    QVERIFY(!driver_->Action("mnuBack")->isEnabled());
    QVERIFY(!driver_->Action("mnuForward")->isEnabled());
    // The total is not the Draw's to reset.
    QCOMPARE(View().totalZoom, 1);
}

// ---- Status bar

void TstExtras::statusBarSitsBelowTheDesignedClientArea()
{
    QMainWindow& form1 = driver_->form1;
    const QWidget* central = form1.centralWidget();
    // The designed client area below the menu bar: the canvas and its margins.
    QCOMPARE(central->height(), Twips(8150) + 2 * Twips(120) - 8);
    QCOMPARE(central->y(), form1.menuBar()->height());
    QCOMPARE(Picture()->pos(), QPoint(Twips(120), Twips(120)));
    QStatusBar* bar = form1.statusBar();
    QVERIFY(bar->isVisible());
    // QRect::bottom is the last row inside the rectangle, so the next widget starts one below it:
    // a widget at y 20 with height 100 has its bottom at 119 and its neighbour at 120.
    QCOMPARE(bar->y(), central->geometry().bottom() + 1);
    // The window ends with the bar, so the bar adds its height to the window and takes none from
    // the designed area.
    QCOMPARE(form1.height(), bar->geometry().bottom() + 1);
}

void TstExtras::statusShowsThePointUnderThePointer_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("magnification");
    QTest::newRow("English") << Language::English << "Point: " << "Magnification: ";
    QTest::newRow("Russian") << Language::Russian << "Точка: " << "Увеличение: ";
}

void TstExtras::statusShowsThePointUnderThePointer()
{
    QFETCH(Language, language);
    QFETCH(QString, point);
    QFETCH(QString, magnification);
    DrawMandelbrot("40", "1");
    Choose(language);
    QCOMPARE(Status("statusMagnification"), magnification + "1×");
    // The canvas's top-left corner is grid point (0, 0), c = -2.1 - 1.4i in Draw's view.
    // (QTest takes a null point for the widget's centre, so the move is sent as an event.)
    QMouseEvent corner(QEvent::MouseMove, QPointF(0, 0), Picture()->mapToGlobal(QPointF(0, 0)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Picture(), &corner);
    // With Draw's scale of 0.5 the corner lies (0 - 320) / 100 × 0.5 = -1.6 from the centre on
    // both axes, and the centre is -0.5 + 0.2i. Points are 0.005 apart, which takes three
    // decimals.
    QCOMPARE(Status("statusPoint"), point + "-2.100 - 1.400i");

    // Another point, after a zoom: the c of the canvas position by the grid formulas.
    Click(1, 320, 320);
    QCOMPARE(Status("statusMagnification"), magnification + "2×");
    const QPoint pixel(Picture()->width() / 3, Picture()->width() / 4);
    QTest::mouseMove(Picture(), pixel);
    // The mouse position is in widget pixels while the grid formulas want canvas units, so the
    // canvas's own conversion is used.
    const QPointF units = Picture()->ToCanvasUnits(pixel);
    const MandelbrotView& view = driver_->View();
    const double cx = ((units.x() - 320) / 100) * view.viewScale - view.offsetX;
    const double cy = ((units.y() - 320) / 100) * view.viewScale - view.offsetY;
    const QString shown = Status("statusPoint");
    QVERIFY2(shown.startsWith(point), qPrintable(shown));
    const QStringList parts = shown.mid(point.size()).split(QLatin1Char(' '));
    // The sign of the imaginary part stands alone between spaces: "-2.100 - 1.400i" splits into
    // "-2.100", "-" and "1.400i". It is put back below, after the closing i is cut off.
    QCOMPARE(parts.size(), 3);  // real part, sign, imaginary part with its i
    QVERIFY(parts[2].endsWith('i'));
    // The distance between two neighbouring grid points. The readout is rounded to about that, so
    // a difference smaller than one step is accepted.
    const double spacing = view.viewScale / 100;
    QVERIFY2(qAbs(parts[0].toDouble() - cx) < spacing, qPrintable(shown));
    QVERIFY2(qAbs((parts[1] == "-" ? -1 : 1) * parts[2].chopped(1).toDouble() - cy) < spacing, qPrintable(shown));

    // Off the grid, below it on the canvas.
    QTest::mouseMove(Picture(), QPoint(10, Picture()->height() - 3));
    QCOMPARE(Status("statusPoint"), QString());
}

void TstExtras::statusWarnsNearTheLimitOfDoubles()
{
    // Where doubles no longer tell the grid's points apart the perturbation engine takes
    // over, and the status bar says which engine drew the picture.
    const QString doubles = QStringLiteral("Drawn in double precision");
    DrawMandelbrot("20", "32767");
    QCOMPARE(Status("statusPrecision"), doubles);
    // Each click divides the scale by 65534: after three the points lie 2e-17 apart.
    // The factor's sign alternates so that the total stays in 16 bits.
    Click(1, 320, 320);
    SetZoom("-32767");
    Click(1, 320, 320);
    // Two clicks leave a scale of 0.5 / 65534², about 1.2e-10, and points 1.2e-12 apart. Doubles
    // near 0.5 still separate those easily.
    QCOMPARE(Status("statusPrecision"), doubles);
    SetZoom("32767");
    // The third click brings the points to 1.8e-17 apart, closer than neighbouring doubles just
    // above 0.5, which differ by 1.1e-16.
    Click(1, 320, 320);
    const QString deep = Status("statusPrecision");
    QVERIFY2(deep.startsWith(QStringLiteral("Deep zoom: drawn by perturbation, ")) && deep.endsWith("-bit reference"),
             qPrintable(deep));
    // The coordinates with every digit the scale needs: points 1.8e-17 apart, 17 decimals.
    QTest::mouseMove(Picture(), Picture()->rect().center());
    const QString point = Status("statusPoint");
    QVERIFY2(point.contains(QRegularExpression(QStringLiteral("^Point: -0\\.[0-9]{17} \\+ 0\\.[0-9]{17}i$"))), qPrintable(point));

    Choose(Language::Russian);
    QVERIFY(Status("statusPrecision").startsWith(QStringLiteral("Глубокое увеличение: нарисовано возмущениями")));
    // Goes back to the view after two clicks, so the indicator must follow the view shown and not
    // the deepest one reached.
    Trigger("mnuBack");
    QCOMPARE(Status("statusPrecision"), QStringLiteral("Нарисовано в двойной точности"));
    // Hundreds of digits later the indicator and the magnification are still whole in the bar:
    // the point readout loses digits, marked, to fit its room; its tooltip keeps every one.
    for (int click = 0; click < 60; ++click) {
        // Back left the total at 0, so it swings between -32767 and 0 during the loop and stays
        // within 16 bits. Each click adds nearly five decimal digits, 60 of them about 290, and
        // the coordinate has two parts: hence more than 600 characters in the tooltip.
        SetZoom(click % 2 ? "32767" : "-32767");
        Click(1, 320, 320);
    }
    QTest::mouseMove(Picture(), Picture()->rect().center() + QPoint(1, 0));
    const QStatusBar* bar = driver_->form1.statusBar();
    const auto* pointLabel = bar->findChild<QLabel*>(QStringLiteral("statusPoint"));
    QVERIFY(pointLabel->toolTip().size() > 600);
    const QString shown = Status("statusPoint");
    // The character is the ellipsis. There is one in each of the two parts, and the closing i must
    // not have been cut off.
    QVERIFY2(shown.count(QChar(0x2026)) == 2 && shown.endsWith('i'), qPrintable(shown));
    QVERIFY(QFontMetrics(pointLabel->font()).horizontalAdvance(shown) <= pointLabel->contentsRect().width());
    for (const char* name : {"statusPrecision", "statusMagnification"}) {
        const auto* label = bar->findChild<QLabel*>(QLatin1String(name));
        // A label narrower than its size hint would show its text cut, so being visible and inside
        // the bar is not enough.
        QVERIFY2(label->isVisible() && bar->rect().contains(label->geometry()) &&
                     label->width() >= label->sizeHint().width(),
                 name);
    }
}

// The pointer is moved again after each change, so the point label is tested on a fresh move and
// not on text left from before.
void TstExtras::statusIsEmptyWithoutAMandelbrotPicture()
{
    QCOMPARE(Status("statusMagnification"), QString());
    DrawMandelbrot("20", "1");
    QTest::mouseMove(Picture(), QPoint(5, 5));
    QVERIFY(!Status("statusPoint").isEmpty());
    QVERIFY(!Status("statusMagnification").isEmpty());
    QVERIFY(Form1Driver::Click(&driver_->form1, QStringLiteral("cmdClear")));
    QTest::mouseMove(Picture(), QPoint(6, 6));
    QCOMPARE(Status("statusPoint"), QString());
    QCOMPARE(Status("statusMagnification"), QString());
    DrawCurve(kKoch, "2");
    QTest::mouseMove(Picture(), QPoint(7, 7));
    QCOMPARE(Status("statusPoint"), QString());
}

void TstExtras::statusTellsOfTheViewADrawIsDrawing()
{
    const QString first = QStringLiteral("Magnification: 1×");
    DrawMandelbrot("20", "1");
    Click(1, 320, 320);
    QCOMPARE(Status("statusMagnification"), QStringLiteral("Magnification: 2×"));
    // Pressed with no event handled after it, the Draw's render is still under way: the bar
    // already tells of the view it draws on the erased canvas, not of the zoomed one, nor nothing.
    driver_->form1.findChild<QPushButton*>(QStringLiteral("cmdDraw"))->click();
    // Guards the checks after it: had the render already finished, they would say nothing about
    // the time during it.
    QVERIFY(driver_->Session().Busy());
    QCOMPARE(Status("statusMagnification"), first);
    QCOMPARE(Status("statusPrecision"), QStringLiteral("Drawn in double precision"));
    QVERIFY(driver_->Settle());
    QCOMPARE(Status("statusMagnification"), first);
    QCOMPARE(Status("statusPrecision"), QStringLiteral("Drawn in double precision"));
}

// ---- Esc during a render

void TstExtras::escapeStopsARenderAndKeepsItsView_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("readout");
    QTest::newRow("English") << Language::English << "cancelled";
    QTest::newRow("Russian") << Language::Russian << "отменено";
}

void TstExtras::escapeStopsARenderAndKeepsItsView()
{
    QFETCH(Language, language);
    QFETCH(QString, readout);
    Choose(language);
    // Near the boundary at 0.743643887037151, -0.131825904205330 a render with ten
    // million iterations takes a while.
    DrawMandelbrot("10000000", "2500");
    // The click lands on (271.2712226 - 320) / 100 × 0.5 - 0.5 = -0.743643887 and (306.3651808 -
    // 320) / 100 × 0.5 + 0.2 = 0.131825904. The session's offsets are these with the sign turned,
    // as in the comment above.
    Click(1, 271.2712226f, 306.3651808f);
    const QImage before = driver_->Picture();
    SetZoom("500");
    // Esc reaches the program while the render handles its events.
    QTimer::singleShot(0, this, [this] { QTest::keyClick(&driver_->form1, Qt::Key_Escape); });
    Click(1, 320, 320);
    const QImage cancelled = driver_->Picture();
    const ZoomState view = View();
    QCOMPARE(Readout("txt"), readout);
    // The total counts the cancelled zoom as well: 2500 + 500 = 3000.
    QCOMPARE(Readout("z00m"), QStringLiteral("x3000"));
    // The scale after both zooms is 0.5 / 5000 / 1000 = 1e-7, each click dividing by twice its
    // zoom.
    QVERIFY(qAbs(view.view.viewScale - 1e-7) < 1e-12);

    // The view is the one the render was for: going back and forward renders it whole.
    Trigger("mnuBack");
    Trigger("mnuForward");
    QCOMPARE(View(), view);
    QVERIFY(Readout("txt").endsWith(" sec."));
    const QImage whole = driver_->Picture();
    // The columns the render painted are those of the whole picture, the rest still
    // show the picture before it.
    int painted = 0;
    // The 641 points of column i from top to bottom. Whole columns are compared because the render
    // paints the picture column by column from the left.
    const auto column = [](const QImage& image, int i) {
        std::vector<QRgb> pixels;
        for (int j = 0; j <= 640; ++j)
            pixels.push_back(image.pixel(i, j));
        return pixels;
    };
    // Counts the columns from the left that agree with the whole picture, at most 641. Reaching
    // 641 would mean that the render ran to its end.
    while (painted <= 640 && column(cancelled, painted) == column(whole, painted))
        ++painted;
    QVERIFY2(painted <= 640, "the render was not stopped");
    for (int i = painted; i <= 640; ++i)
        QVERIFY2(column(cancelled, i) == column(before, i), qPrintable(QString::number(i)));

    // The readout follows the language like the captions.
    Choose(language == Language::Russian ? Language::English : Language::Russian);
    // Repeats the cancelling through Forward in the other language, so the word is first written
    // in that language. The switch back must then translate a readout already on screen.
    Trigger("mnuBack");
    QTimer::singleShot(0, this, [this] { QTest::keyClick(&driver_->form1, Qt::Key_Escape); });
    Trigger("mnuForward");
    const QString other = language == Language::Russian ? QStringLiteral("cancelled") : QStringLiteral("отменено");
    QCOMPARE(Readout("txt"), other);
    Choose(language);
    QCOMPARE(Readout("txt"), readout);
}

// ---- Captions

void TstExtras::extraCaptions_data()
{
    QTest::addColumn<QString>("control");
    // The captions at the start carry the & that marks the access key. After a change of language
    // they are expected without it, in English too, so the first English text differs from the
    // later one.
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("russian");
    QTest::newRow("mnuSavePicture") << "mnuSavePicture" << "&Save picture..." << "Save picture..."
                                    << "Сохранить рисунок...";
    QTest::newRow("mnuView") << "mnuView" << "Mandelbrot &view" << "Mandelbrot view" << "Вид Мандельброта";
    QTest::newRow("mnuBack") << "mnuBack" << "&Back" << "Back" << "Назад";
    QTest::newRow("mnuForward") << "mnuForward" << "&Forward" << "Forward" << "Вперёд";
    // The sizes follow from the 640 steps of the canvas grid: 2 × 640 + 1 = 1281, 4 × 640 + 1 =
    // 2561 and 8 × 640 + 1 = 5121.
    QTest::newRow("mnuExport2x") << "mnuExport2x" << "Export &2x: 1281 × 1281 points..."
                                 << "Export 2x: 1281 × 1281 points..." << "Экспорт 2x: 1281 × 1281 точек...";
    QTest::newRow("mnuExport4x") << "mnuExport4x" << "Export &4x: 2561 × 2561 points..."
                                 << "Export 4x: 2561 × 2561 points..." << "Экспорт 4x: 2561 × 2561 точек...";
    QTest::newRow("mnuExport8x") << "mnuExport8x" << "Export &8x: 5121 × 5121 points..."
                                 << "Export 8x: 5121 × 5121 points..." << "Экспорт 8x: 5121 × 5121 точек...";
    QTest::newRow("mnuExportPicture") << "mnuExportPicture" << "Export &picture..." << "Export picture..."
                                      << "Экспорт рисунка...";
    QTest::newRow("mnuZoomVideo") << "mnuZoomVideo" << "&Zoom video..." << "Zoom video..." << "Видео увеличения...";
}

void TstExtras::extraCaptions()
{
    QFETCH(QString, control);
    QFETCH(QString, atStart);
    QFETCH(QString, english);
    QFETCH(QString, russian);
    // Some rows name a menu, which has a title, and others an action, which has a text, so a menu
    // is looked for first. The caption is read anew at each call, and a name that fits neither
    // gives a text no row expects.
    const auto caption = [&] {
        if (const auto* menu = driver_->Find<QMenu>(control))
            return menu->title();
        const QAction* action = driver_->Action(control);
        return action ? action->text() : QStringLiteral("<not found>");
    };
    // Compared before the first choice of a language, since that choice already changes the
    // captions.
    QCOMPARE(caption(), atStart);
    Choose(Language::Russian);
    QCOMPARE(caption(), russian);
    Choose(Language::English);
    QCOMPARE(caption(), english);
}

QTEST_MAIN(TstExtras)
#include "tst_extras.moc"
