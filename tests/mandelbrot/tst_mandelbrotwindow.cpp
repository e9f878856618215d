// The Mandelbrot picture on a live main window: Draw, its readouts, zoom clicks and the
// input the program refuses.
#include "form1driver.h"
#include "ownprocess.h"

#include "../render/addressspace.h"

#include "curves/form2.h"
#include "mandelbrot/form3.h"
#include "toolkit/messagebox.h"
#include "toolkit/picturebox.h"
#include "toolkit/startup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

#include <vector>

#include <sys/mman.h>

class TestMandelbrotWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zeroCountIsReportedAndKeepsTheTimeReadout_data();
    void zeroCountIsReportedAndKeepsTheTimeReadout();
    void drawPaintsTheEscapeColours();
    void negativeCountPaintsABlackGrid();
    void everyDrawPaintsThePinnedPicture();
    void countBeyondThePaletteIsRefused_data();
    void countBeyondThePaletteIsRefused();
    void leftThenRightClickAtTheCentreReturnsTheView();
    void realMouseClickZoomsAboutThePointer();
    void emptyOrZeroFactorChangesNothing_data();
    void emptyOrZeroFactorChangesNothing();
    void clicksBeforeAnyMandelbrotDrawDoNothing();
    void refusedZoomsLeaveViewAndReadouts_data();
    void refusedZoomsLeaveViewAndReadouts();
    void clickAfterAKochDrawingRendersTheSet();
    void aRenderTheWorkersCannotFinishIsShownAndLeavesTheWindowIdle();

private:
    void SelectMandelbrot();
    void SetTexts(const QString& count, const QString& zoom);
    void Draw();
    QRgb Pixel(int x, int y);
    QLineEdit* Edit(const char* name) const;

    std::unique_ptr<Form1Driver> driver_;
};

void TestMandelbrotWindow::initTestCase()
{
    InitToolkit();
}

void TestMandelbrotWindow::init()
{
    driver_ = std::make_unique<Form1Driver>();
    QVERIFY(driver_->exposed);
}

void TestMandelbrotWindow::cleanup()
{
    driver_.reset();
}

QLineEdit* TestMandelbrotWindow::Edit(const char* name) const
{
    auto* edit = driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(name);
    if (!edit)
        edit = driver_->form1.findChild<QLineEdit*>(name);
    return edit;
}

void TestMandelbrotWindow::SelectMandelbrot()
{
    auto* combo = driver_->form1.findChild<QComboBox*>("Combo1");
    const int index = combo->findText(QStringLiteral("Множество Мандельброта"));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void TestMandelbrotWindow::SetTexts(const QString& count, const QString& zoom)
{
    Edit("txtCountColors")->setText(count);
    Edit("txtz00m")->setText(zoom);
}

void TestMandelbrotWindow::Draw()
{
    QTest::mouseClick(driver_->form1.findChild<QWidget*>("cmdDraw"), Qt::LeftButton);
    QVERIFY(driver_->Settle());
}

QRgb TestMandelbrotWindow::Pixel(int x, int y)
{
    return driver_->form1.findChild<PictureBox*>("Picture1")->Canvas().Image().pixel(x, y) & 0xFFFFFF;
}

void TestMandelbrotWindow::zeroCountIsReportedAndKeepsTheTimeReadout_data()
{
    QTest::addColumn<QString>("count");
    QTest::newRow("empty") << QString();
    QTest::newRow("rounds to zero") << QStringLiteral("0.4");
    QTest::newRow("blank") << QStringLiteral(" ");
    QTest::newRow("letters") << QStringLiteral("abc");
}

void TestMandelbrotWindow::zeroCountIsReportedAndKeepsTheTimeReadout()
{
    QFETCH(QString, count);
    SelectMandelbrot();
    SetTexts(count, QString());
    Edit("txt")->setText("7 sec.");
    Draw();
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].text, QStringLiteral("Count Color = 0!"));
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Error);
    QCOMPARE(driver_->messages[0].title, QStringLiteral("Volutra's curve..."));
    QCOMPARE(Edit("txt")->text(), QStringLiteral("7 sec."));
    QVERIFY(driver_->form1.findChild<QLabel*>("lblAdvice2")->isVisibleTo(&driver_->form1));
}

void TestMandelbrotWindow::drawPaintsTheEscapeColours()
{
    SelectMandelbrot();
    SetTexts("100", QString());
    Draw();
    QVERIFY(driver_->messages.empty());
    // Colours are 0x00BBGGRR in the program and 0xRRGGBB in the image.
    QCOMPARE(Pixel(0, 0), QRgb(0x260A16));   // escapes after 2 steps
    QCOMPARE(Pixel(0, 280), QRgb(0x390F21)); // after 3
    QCOMPARE(Pixel(640, 280), QRgb(0x390F21));
    QCOMPARE(Pixel(420, 280), QRgb(0x000000)); // c = 0 never escapes
    QCOMPARE(Pixel(320, 320), QRgb(0x000000));
    QVERIFY(Edit("txt")->text().endsWith(" sec."));
    QVERIFY(Edit("txt")->text() == "0 sec." || Edit("txt")->text() == "1 sec.");
    QVERIFY(!driver_->form1.findChild<QLabel*>("lblAdvice3")->isVisibleTo(&driver_->form1));
    QVERIFY(Edit("txtCountColors")->isEnabled());
}

void TestMandelbrotWindow::negativeCountPaintsABlackGrid()
{
    SelectMandelbrot();
    SetTexts("-5", QString());
    Draw();
    QVERIFY(driver_->messages.empty());
    for (const QPoint point : {QPoint(0, 0), QPoint(640, 640), QPoint(100, 500), QPoint(320, 320)})
        QCOMPARE(Pixel(point.x(), point.y()), QRgb(0));
}

// Draw after Draw the workers make the picture in pixels the window keeps from one to the next,
// with rows padded to whole cache lines: each gives the canvas the bench pins at count 1000
// (64-bit FNV-1a over the pixels of each row).
void TestMandelbrotWindow::everyDrawPaintsThePinnedPicture()
{
    SelectMandelbrot();
    SetTexts("1000", QString());
    for (int draw = 1; draw <= 3; ++draw) {
        Draw();
        const QImage& canvas = driver_->form1.findChild<PictureBox*>("Picture1")->Canvas().Image();
        QCOMPARE(canvas.size(), QSize(641, 695));
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (int y = 0; y < canvas.height(); ++y)
            for (int byte = 0; byte < canvas.width() * 4; ++byte) {
                hash ^= canvas.constScanLine(y)[byte];
                hash *= 0x100000001b3ULL;
            }
        QCOMPARE(QString::number(hash, 16), QStringLiteral("b6ac0b766eeff1a1"));
    }
}

void TestMandelbrotWindow::countBeyondThePaletteIsRefused_data()
{
    QTest::addColumn<QString>("count");
    QTest::newRow("beyond the palette") << QStringLiteral("2e7");
    QTest::newRow("beyond 32 bits") << QStringLiteral("9e9");
    QTest::newRow("beyond doubles") << QStringLiteral("1e309");
}

void TestMandelbrotWindow::countBeyondThePaletteIsRefused()
{
    QFETCH(QString, count);
    SelectMandelbrot();
    SetTexts(count, QString());
    const QImage before = driver_->form1.findChild<PictureBox*>("Picture1")->Canvas().Image();
    Draw();
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Error);
    QVERIFY(driver_->messages[0].text.contains("10000000"));
    QCOMPARE(driver_->form1.findChild<PictureBox*>("Picture1")->Canvas().Image(), before);
    QCOMPARE(driver_->Session().MaxIterations(), 0);
}

void TestMandelbrotWindow::leftThenRightClickAtTheCentreReturnsTheView()
{
    SelectMandelbrot();
    SetTexts("50", "1");
    Draw();
    auto* picture = driver_->form1.findChild<PictureBox*>("Picture1");
    emit picture->MouseDown(1, 320, 320);
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->View().viewScale, 0.25);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x1"));
    QVERIFY(driver_->form1.findChild<QLabel*>("lblAdvice3")->isVisibleTo(&driver_->form1));
    emit picture->MouseDown(2, 320, 320);
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->View().viewScale, 0.5);
    QCOMPARE(driver_->View().offsetX, 0.5);
    QCOMPARE(driver_->View().offsetY, -0.2);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
}

void TestMandelbrotWindow::realMouseClickZoomsAboutThePointer()
{
    SelectMandelbrot();
    SetTexts("50", "1");
    Draw();
    auto* picture = driver_->form1.findChild<PictureBox*>("Picture1");
    // The widget shows 641 units across its width; the pixel at the widget's centre
    // column is about unit 320.
    const QPoint centre(picture->width() / 2, picture->width() / 2);
    QTest::mouseClick(picture, Qt::LeftButton, {}, centre);
    QVERIFY(driver_->Settle());
    const QPointF units = picture->ToCanvasUnits(centre);
    QCOMPARE(driver_->View().viewScale, 0.25);
    QVERIFY(qAbs(driver_->View().offsetX - (0.5 - (units.x() - 320) / 100 * 0.5)) < 1e-6);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x1"));
}

void TestMandelbrotWindow::emptyOrZeroFactorChangesNothing_data()
{
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<int>("button");
    QTest::newRow("empty, left") << QString() << 1;
    QTest::newRow("letters, right") << QStringLiteral("x") << 2;
    QTest::newRow("zero, left") << QStringLiteral("0") << 1;
    QTest::newRow("middle button") << QStringLiteral("2") << 4;
}

void TestMandelbrotWindow::emptyOrZeroFactorChangesNothing()
{
    QFETCH(QString, zoom);
    QFETCH(int, button);
    SelectMandelbrot();
    SetTexts("50", zoom);
    Draw();
    Edit("txt")->setText("9 sec.");
    const QImage before = driver_->form1.findChild<PictureBox*>("Picture1")->Canvas().Image();
    emit driver_->form1.findChild<PictureBox*>("Picture1")->MouseDown(button, 100, 100);
    QVERIFY(driver_->Settle());
    QVERIFY(driver_->messages.empty());
    QCOMPARE(driver_->View().viewScale, 0.5);
    QCOMPARE(Edit("txt")->text(), QStringLiteral("9 sec."));
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
    QCOMPARE(driver_->form1.findChild<PictureBox*>("Picture1")->Canvas().Image(), before);
}

void TestMandelbrotWindow::clicksBeforeAnyMandelbrotDrawDoNothing()
{
    SetTexts(QString(), "2");
    auto* picture = driver_->form1.findChild<PictureBox*>("Picture1");
    const QImage before = picture->Canvas().Image();
    emit picture->MouseDown(1, 100, 100);
    QVERIFY(driver_->Settle());
    emit picture->MouseDown(2, 100, 100);
    QVERIFY(driver_->Settle());
    // A Draw refused for its zero count sets up no view either.
    SelectMandelbrot();
    Draw();
    driver_->messages.clear();
    emit picture->MouseDown(2, 100, 100);
    QVERIFY(driver_->Settle());
    QVERIFY(driver_->messages.empty());
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
    QCOMPARE(driver_->Session().View().totalZoom, 0);
    QCOMPARE(picture->Canvas().Image().pixel(100, 100), before.pixel(100, 100));
}

void TestMandelbrotWindow::refusedZoomsLeaveViewAndReadouts_data()
{
    QTest::addColumn<QStringList>("factors"); // typed in turn before each click
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("acceptedClicks");
    QTest::newRow("factor beyond 16 bits") << QStringList{"40000"} << 1 << 0;
    QTest::newRow("total beyond 16 bits") << QStringList{"32767"} << 1 << 1;
    // Right clicks with 32767 and -32767 grow the scale 65534 times each while the total
    // stays in range; doubles end near 1e308, at the 64th click.
    QTest::newRow("zoom-out beyond doubles") << QStringList{"32767", "-32767"} << 2 << 63;
}

void TestMandelbrotWindow::refusedZoomsLeaveViewAndReadouts()
{
    QFETCH(QStringList, factors);
    QFETCH(int, button);
    QFETCH(int, acceptedClicks);
    SelectMandelbrot();
    SetTexts("5", QString());
    Draw();
    auto* picture = driver_->form1.findChild<PictureBox*>("Picture1");
    int accepted = 0;
    while (driver_->messages.empty() && accepted <= 200) {
        const ZoomState before = driver_->Session().View();
        const QString zoomReadout = Edit("z00m")->text();
        Edit("txtz00m")->setText(factors[accepted % factors.size()]);
        Edit("txt")->setText("5 sec.");
        emit picture->MouseDown(button, 320, 320);
        QVERIFY(driver_->Settle());
        if (driver_->messages.empty()) {
            ++accepted;
            continue;
        }
        QCOMPARE(driver_->messages[0].icon, MessageIcon::Error);
        QCOMPARE(driver_->View().viewScale, before.view.viewScale);
        QCOMPARE(driver_->View().offsetX, before.view.offsetX);
        QCOMPARE(driver_->Session().View().totalZoom, before.totalZoom);
        QCOMPARE(Edit("z00m")->text(), zoomReadout);
        QCOMPARE(Edit("txt")->text(), QStringLiteral("5 sec."));
    }
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(accepted, acceptedClicks);
}

void TestMandelbrotWindow::clickAfterAKochDrawingRendersTheSet()
{
    SelectMandelbrot();
    SetTexts("100", "1");
    Draw();
    auto* combo = driver_->form1.findChild<QComboBox*>("Combo1");
    const int koch = combo->findText(QStringLiteral("Кривая Коха"));
    combo->setCurrentIndex(koch);
    emit combo->activated(koch);
    driver_->form1.KochDialog().findChild<QLineEdit*>("Text1")->setText("1");
    Draw();
    QCOMPARE(Pixel(420, 280), QRgb(0xDCEDFC)); // the Koch drawing erased the set
    emit driver_->form1.findChild<PictureBox*>("Picture1")->MouseDown(1, 420, 280);
    QVERIFY(driver_->Settle());
    QCOMPARE(Pixel(320, 320), QRgb(0)); // c = 0 is now at the centre
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x1"));
}

// Under a tight limit on the address space the reference orbit of a deep view does not fit:
// the worker's failure comes as a message box, and the window is as it is after any render,
// the count box enabled, no progress shown, input acting at once; the next Draw renders.
void TestMandelbrotWindow::aRenderTheWorkersCannotFinishIsShownAndLeavesTheWindowIdle()
{
    if (!addressspace::Limitable())
        QSKIP("AddressSanitizer cannot run under a limit on the address space");
    if (!ownprocess::Inside()) {
        QByteArray output;
        QVERIFY2(ownprocess::Run(&output), output.constData());
        return;
    }
    SelectMandelbrot();
    SetTexts("40", "2");
    Draw();
    const QImage drawn = driver_->Picture();
    Location deep;
    deep.scale = "1e-20";
    deep.centreRe = "-0.75";
    deep.centreIm = "0.1";
    // A palette of 40 MB fits in the room left; the orbit's 160 MB do not. The check before
    // the render allows a quarter of the whole limit, which includes what the process has
    // mapped (mostly its threads' stacks, fewer on fewer CPUs): a gigabyte mapped and never
    // touched lets that check pass wherever the test runs.
    deep.count = 10'000'000;
    const std::size_t unused = std::size_t{1} << 30;
    void* const mapped = mmap(nullptr, unused, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    QVERIFY(mapped != MAP_FAILED);
    {
        addressspace::Limit limit(72u << 20);
        QVERIFY(limit.Set());
        QCOMPARE(driver_->form1.Mandelbrot().GoTo(deep), std::nullopt);
        QVERIFY(driver_->Settle());
    }
    munmap(mapped, unused);
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].text,
             QStringLiteral("The picture could not be finished: Not enough memory for the reference orbit of this view."));
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Error);
    // The time box tells a failure, not a cancel by the user.
    QCOMPARE(Edit("txt")->text(), QStringLiteral("failed"));
    QVERIFY(Edit("txtCountColors")->isEnabled());
    QVERIFY(!driver_->form1.findChild<QProgressBar*>("renderProgress")->isVisible());
    QVERIFY(driver_->form1.Idle());

    Draw();
    QCOMPARE(driver_->messages.size(), 1u);
    QVERIFY(Edit("txt")->text().endsWith(" sec."));
    QCOMPARE(driver_->Picture(), drawn);
}

QTEST_MAIN(TestMandelbrotWindow)
#include "tst_mandelbrotwindow.moc"
