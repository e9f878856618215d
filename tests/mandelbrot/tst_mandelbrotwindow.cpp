// The Mandelbrot picture on a live main window: Draw, its readouts, zoom clicks and the
// input the program refuses.
#include "app/form1.h"
#include "curves/form2.h"
#include "mandelbrot/form3.h"
#include "toolkit/messagebox.h"
#include "toolkit/picturebox.h"
#include "toolkit/startup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <vector>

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

private:
    void SelectMandelbrot();
    void SetTexts(const QString& count, const QString& zoom);
    void Draw();
    QRgb Pixel(int x, int y);
    QLineEdit* Edit(const char* name) const;

    std::unique_ptr<Form1> form_;
    std::vector<MessageRequest> messages_;
};

void TestMandelbrotWindow::initTestCase()
{
    InitToolkit();
}

void TestMandelbrotWindow::init()
{
    messages_.clear();
    SetMessageHandler([this](const MessageRequest& request) { messages_.push_back(request); });
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestMandelbrotWindow::cleanup()
{
    form_.reset();
    SetMessageHandler({});
}

QLineEdit* TestMandelbrotWindow::Edit(const char* name) const
{
    auto* edit = form_->MandelbrotDialog().findChild<QLineEdit*>(name);
    if (!edit)
        edit = form_->findChild<QLineEdit*>(name);
    return edit;
}

void TestMandelbrotWindow::SelectMandelbrot()
{
    auto* combo = form_->findChild<QComboBox*>("Combo1");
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
    QTest::mouseClick(form_->findChild<QWidget*>("cmdDraw"), Qt::LeftButton);
}

QRgb TestMandelbrotWindow::Pixel(int x, int y)
{
    return form_->findChild<PictureBox*>("Picture1")->Canvas().Image().pixel(x, y) & 0xFFFFFF;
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
    QCOMPARE(messages_.size(), 1u);
    QCOMPARE(messages_[0].text, QStringLiteral("Count Color = 0!"));
    QCOMPARE(messages_[0].icon, MessageIcon::Error);
    QCOMPARE(messages_[0].title, QStringLiteral("Volutra's curve..."));
    QCOMPARE(Edit("txt")->text(), QStringLiteral("7 sec."));
    QVERIFY(form_->findChild<QLabel*>("lblAdvice2")->isVisibleTo(form_.get()));
}

void TestMandelbrotWindow::drawPaintsTheEscapeColours()
{
    SelectMandelbrot();
    SetTexts("100", QString());
    Draw();
    QVERIFY(messages_.empty());
    // Colours are 0x00BBGGRR in the program and 0xRRGGBB in the image.
    QCOMPARE(Pixel(0, 0), QRgb(0x260A16));   // escapes after 2 steps
    QCOMPARE(Pixel(0, 280), QRgb(0x390F21)); // after 3
    QCOMPARE(Pixel(640, 280), QRgb(0x390F21));
    QCOMPARE(Pixel(420, 280), QRgb(0x000000)); // c = 0 never escapes
    QCOMPARE(Pixel(320, 320), QRgb(0x000000));
    QVERIFY(Edit("txt")->text().endsWith(" sec."));
    QVERIFY(Edit("txt")->text() == "0 sec." || Edit("txt")->text() == "1 sec.");
    QVERIFY(!form_->findChild<QLabel*>("lblAdvice3")->isVisibleTo(form_.get()));
    QVERIFY(Edit("txtCountColors")->isEnabled());
}

void TestMandelbrotWindow::negativeCountPaintsABlackGrid()
{
    SelectMandelbrot();
    SetTexts("-5", QString());
    Draw();
    QVERIFY(messages_.empty());
    for (const QPoint point : {QPoint(0, 0), QPoint(640, 640), QPoint(100, 500), QPoint(320, 320)})
        QCOMPARE(Pixel(point.x(), point.y()), QRgb(0));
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
    const QImage before = form_->findChild<PictureBox*>("Picture1")->Canvas().Image();
    Draw();
    QCOMPARE(messages_.size(), 1u);
    QCOMPARE(messages_[0].icon, MessageIcon::Error);
    QVERIFY(messages_[0].text.contains("10000000"));
    QCOMPARE(form_->findChild<PictureBox*>("Picture1")->Canvas().Image(), before);
    QCOMPARE(form_->State().maxIterations, 0);
}

void TestMandelbrotWindow::leftThenRightClickAtTheCentreReturnsTheView()
{
    SelectMandelbrot();
    SetTexts("50", "1");
    Draw();
    auto* picture = form_->findChild<PictureBox*>("Picture1");
    emit picture->MouseDown(1, 320, 320);
    QCOMPARE(form_->State().viewScale, 0.25);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x1"));
    QVERIFY(form_->findChild<QLabel*>("lblAdvice3")->isVisibleTo(form_.get()));
    emit picture->MouseDown(2, 320, 320);
    QCOMPARE(form_->State().viewScale, 0.5);
    QCOMPARE(form_->State().offsetX, 0.5);
    QCOMPARE(form_->State().offsetY, -0.2);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
}

void TestMandelbrotWindow::realMouseClickZoomsAboutThePointer()
{
    SelectMandelbrot();
    SetTexts("50", "1");
    Draw();
    auto* picture = form_->findChild<PictureBox*>("Picture1");
    // The widget shows 641 units across its width; the pixel at the widget's centre
    // column is about unit 320.
    const QPoint centre(picture->width() / 2, picture->width() / 2);
    QTest::mouseClick(picture, Qt::LeftButton, {}, centre);
    const QPointF units = picture->ToCanvasUnits(centre);
    QCOMPARE(form_->State().viewScale, 0.25);
    QVERIFY(qAbs(form_->State().offsetX - (0.5 - (units.x() - 320) / 100 * 0.5)) < 1e-6);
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
    const QImage before = form_->findChild<PictureBox*>("Picture1")->Canvas().Image();
    emit form_->findChild<PictureBox*>("Picture1")->MouseDown(button, 100, 100);
    QVERIFY(messages_.empty());
    QCOMPARE(form_->State().viewScale, 0.5);
    QCOMPARE(Edit("txt")->text(), QStringLiteral("9 sec."));
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
    QCOMPARE(form_->findChild<PictureBox*>("Picture1")->Canvas().Image(), before);
}

void TestMandelbrotWindow::clicksBeforeAnyMandelbrotDrawDoNothing()
{
    SetTexts(QString(), "2");
    auto* picture = form_->findChild<PictureBox*>("Picture1");
    const QImage before = picture->Canvas().Image();
    emit picture->MouseDown(1, 100, 100);
    emit picture->MouseDown(2, 100, 100);
    // A Draw refused for its zero count sets up no view either.
    SelectMandelbrot();
    Draw();
    messages_.clear();
    emit picture->MouseDown(2, 100, 100);
    QVERIFY(messages_.empty());
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
    QCOMPARE(form_->State().totalZoom, 0);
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
    auto* picture = form_->findChild<PictureBox*>("Picture1");
    int accepted = 0;
    while (messages_.empty() && accepted <= 200) {
        const MainWindowState before = form_->State();
        const QString zoomReadout = Edit("z00m")->text();
        Edit("txtz00m")->setText(factors[accepted % factors.size()]);
        Edit("txt")->setText("5 sec.");
        emit picture->MouseDown(button, 320, 320);
        if (messages_.empty()) {
            ++accepted;
            continue;
        }
        QCOMPARE(messages_[0].icon, MessageIcon::Error);
        QCOMPARE(form_->State().viewScale, before.viewScale);
        QCOMPARE(form_->State().offsetX, before.offsetX);
        QCOMPARE(form_->State().totalZoom, before.totalZoom);
        QCOMPARE(Edit("z00m")->text(), zoomReadout);
        QCOMPARE(Edit("txt")->text(), QStringLiteral("5 sec."));
    }
    QCOMPARE(messages_.size(), 1u);
    QCOMPARE(accepted, acceptedClicks);
}

void TestMandelbrotWindow::clickAfterAKochDrawingRendersTheSet()
{
    SelectMandelbrot();
    SetTexts("100", "1");
    Draw();
    auto* combo = form_->findChild<QComboBox*>("Combo1");
    const int koch = combo->findText(QStringLiteral("Кривая Коха"));
    combo->setCurrentIndex(koch);
    emit combo->activated(koch);
    form_->KochDialog().findChild<QLineEdit*>("Text1")->setText("1");
    Draw();
    QCOMPARE(Pixel(420, 280), QRgb(0xDCEDFC)); // the Koch drawing erased the set
    emit form_->findChild<PictureBox*>("Picture1")->MouseDown(1, 420, 280);
    QCOMPARE(Pixel(320, 320), QRgb(0)); // c = 0 is now at the centre
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x1"));
}

QTEST_MAIN(TestMandelbrotWindow)
#include "tst_mandelbrotwindow.moc"
