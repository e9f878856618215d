// The wheel and a left-button drag on the live main window: the view they reach, the zoom
// total they leave, the picture shown at once, the history, and renders they supersede.
#include "form1driver.h"

#include "formats/location.h"
#include "mandelbrot/form3.h"
#include "toolkit/picturebox.h"
#include "toolkit/startup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace {
constexpr QRgb kBackground = 0xFFDCEDFC;  // the canvas colour at start, 0x00FCEDDC in the program
}

class TestWheelDrag : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InitToolkit(); }
    void init();
    void cleanup() { driver_.reset(); }

    void wheelZoomsAboutThePointerAndLeavesTheTotal_data();
    void wheelZoomsAboutThePointerAndLeavesTheTotal();
    void wheelOutShowsTheLastPictureShrunkAtOnce();
    void dragMovesThePictureWithThePointerAndPans();
    void aClickStillZoomsAndAShakyOneToo();
    void wheelAndDragWorkOnADeepView();
    void wheelSupersedesARenderAndAHeldClickFollows();
    void nothingMovesWithoutAMandelbrotPicture();

private:
    PictureBox* Picture() const { return driver_->Find<PictureBox>(QStringLiteral("Picture1")); }
    QLineEdit* Edit(const char* name) const;
    void DrawMandelbrot(const QString& count, const QString& zoom);
    void Wheel(QPointF at, int angleDelta, QPoint pixelDelta = {});
    // c at widget position p in the view shown.
    QPointF PlaneAt(QPointF p) const;

    std::unique_ptr<Form1Driver> driver_;
};

void TestWheelDrag::init()
{
    driver_ = std::make_unique<Form1Driver>();
    QVERIFY(driver_->exposed);
}

QLineEdit* TestWheelDrag::Edit(const char* name) const
{
    auto* edit = driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(name);
    return edit ? edit : driver_->form1.findChild<QLineEdit*>(name);
}

void TestWheelDrag::DrawMandelbrot(const QString& count, const QString& zoom)
{
    QComboBox* combo = driver_->Combo();
    const int index = combo->findText(QStringLiteral("Множество Мандельброта"));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    Edit("txtCountColors")->setText(count);
    Edit("txtz00m")->setText(zoom);
    QVERIFY(driver_->Draw());
}

void TestWheelDrag::Wheel(QPointF at, int angleDelta, QPoint pixelDelta)
{
    QWheelEvent event(at, Picture()->mapToGlobal(at), pixelDelta, QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Picture(), &event);
}

QPointF TestWheelDrag::PlaneAt(QPointF p) const
{
    // The canvas reports positions in floats.
    const QPointF exact = Picture()->ToCanvasUnits(p);
    const QPointF u(static_cast<float>(exact.x()), static_cast<float>(exact.y()));
    const MandelbrotView& v = driver_->View();
    return {((u.x() - 320) / 100) * v.viewScale - v.offsetX, ((u.y() - 320) / 100) * v.viewScale - v.offsetY};
}

void TestWheelDrag::wheelZoomsAboutThePointerAndLeavesTheTotal_data()
{
    QTest::addColumn<QList<int>>("angleDeltas");
    QTest::addColumn<bool>("pixels");
    QTest::addColumn<double>("scale");
    QTest::newRow("a notch up") << QList<int>{120} << false << 0.25;
    QTest::newRow("a notch down") << QList<int>{-120} << false << 1.0;
    QTest::newRow("two notches up") << QList<int>{120, 120} << false << 0.125;
    // Eight touchpad steps of an eighth of a notch make one.
    QTest::newRow("touchpad steps") << QList<int>{15, 15, 15, 15, 15, 15, 15, 15} << false << 0.25;
    QTest::newRow("touchpad pixels only") << QList<int>{60, 60} << true << 0.25;
}

void TestWheelDrag::wheelZoomsAboutThePointerAndLeavesTheTotal()
{
    QFETCH(QList<int>, angleDeltas);
    QFETCH(bool, pixels);
    QFETCH(double, scale);
    DrawMandelbrot("50", "3");
    // The pointer over canvas point (167, 397): c = -1.265 + 0.585i in Draw's view.
    const QPointF at(167.0 * Picture()->width() / 641, 397.0 * Picture()->width() / 641);
    for (const int delta : angleDeltas)
        pixels ? Wheel(at, 0, QPoint(0, delta)) : Wheel(at, delta);
    QVERIFY(driver_->Settle());
    const MandelbrotView& view = driver_->View();
    QVERIFY(std::abs(view.viewScale - scale) < 1e-15);
    // c stays under the pointer: -1.265 = -1.53 * scale - offsetX, 0.585 = 0.77 * scale - offsetY.
    QVERIFY(std::abs(view.offsetX - (1.265 - 1.53 * scale)) < 1e-12);
    QVERIFY(std::abs(view.offsetY - (-0.585 + 0.77 * scale)) < 1e-12);
    QCOMPARE(driver_->Session().View().totalZoom, 0);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
    QVERIFY(Edit("txt")->text().endsWith(" sec."));
    QVERIFY(driver_->messages.empty());
    // One wheel gesture, one place in the history: Back returns to Draw's view.
    QVERIFY(driver_->Session().CanGoBack());
    driver_->Action(QStringLiteral("mnuBack"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->View().viewScale, 0.5);
    QCOMPARE(driver_->View().offsetX, 0.5);
    QVERIFY(!driver_->Session().CanGoBack());
}

void TestWheelDrag::wheelOutShowsTheLastPictureShrunkAtOnce()
{
    DrawMandelbrot("50", "2");
    const QImage before = driver_->Picture();
    QCOMPARE(before.pixel(10, 10) | 0xFF000000, 0xFF260A16u);  // escapes after 2 steps
    Wheel(QPointF(Picture()->width() / 2.0, Picture()->width() / 2.0), -120);
    // Before the new picture has a column: the old one half the size about the pointer,
    // the background around it.
    const QImage shown = driver_->Picture();
    QCOMPARE(shown.pixel(10, 10), kBackground);
    QCOMPARE(shown.pixel(630, 630), kBackground);
    QCOMPARE(shown.pixel(320, 320) | 0xFF000000, 0xFF000000u);  // c = -0.5 + 0.2i, in the set
    QVERIFY(driver_->Session().Rendering());
    QVERIFY(driver_->Settle());
    // The new picture replaced it: the corner escapes again, now at once (count 1).
    QVERIFY(driver_->Picture().pixel(10, 10) != kBackground);
    QCOMPARE(driver_->View().viewScale, 1.0);

    // Enlarged, the picture stays within the grid: the canvas below it keeps its background.
    const int below = driver_->Picture().height() - 1;
    QVERIFY(below > 640);
    Wheel(QPointF(100, 400), 120);
    QCOMPARE(driver_->Picture().pixel(10, below), kBackground);
    QCOMPARE(driver_->Picture().pixel(10, 641), kBackground);
    QVERIFY(driver_->Picture().pixel(10, 640) != kBackground);
    QVERIFY(driver_->Settle());
}

void TestWheelDrag::dragMovesThePictureWithThePointerAndPans()
{
    DrawMandelbrot("50", "2");
    const QPoint from(200, 200);
    const QPoint to(300, 150);
    const QPointF c = PlaneAt(from);
    const QRgb left = Picture()->grab().toImage().pixel(20, 200);
    QVERIFY(left != kBackground);
    QTest::mousePress(Picture(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Picture(), QPoint(250, 180));
    QTest::mouseMove(Picture(), to);
    // While the button is down the picture follows the pointer: its left strip uncovered.
    const qreal ratio = Picture()->devicePixelRatioF();
    QCOMPARE(Picture()->grab().toImage().pixel(int(20 * ratio), int(200 * ratio)), kBackground);
    QCOMPARE(driver_->View().viewScale, 0.5);
    QTest::mouseRelease(Picture(), Qt::LeftButton, {}, to);
    QVERIFY(driver_->Settle());
    // What lay under the press lies under the release; the scale and the total stay.
    QCOMPARE(driver_->View().viewScale, 0.5);
    // To the rounding of the positions in floats: 1e-5 units.
    QVERIFY(std::abs(PlaneAt(to).x() - c.x()) < 1e-7);
    QVERIFY(std::abs(PlaneAt(to).y() - c.y()) < 1e-7);
    const double dx = static_cast<float>(Picture()->ToCanvasUnits(QPointF(to - from)).x());
    QVERIFY(std::abs(driver_->View().offsetX - (0.5 + dx / 100 * 0.5)) < 1e-12);
    QCOMPARE(driver_->Session().View().totalZoom, 0);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
    // The drag is one place in the history.
    driver_->Action(QStringLiteral("mnuBack"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->View().offsetX, 0.5);
    QCOMPARE(driver_->View().offsetY, -0.2);
}

void TestWheelDrag::aClickStillZoomsAndAShakyOneToo()
{
    DrawMandelbrot("50", "2");
    const QPoint at(250, 250);
    const QPointF u = Picture()->ToCanvasUnits(at);
    QTest::mouseClick(Picture(), Qt::LeftButton, {}, at);
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->View().viewScale, 0.125);
    QVERIFY(std::abs(driver_->View().offsetX - (0.5 - (u.x() - 320) / 100 * 0.5)) < 1e-6);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x2"));
    // Moved less than a drag takes: still a click, at the press.
    QTest::mousePress(Picture(), Qt::LeftButton, {}, QPoint(320, 320));
    QTest::mouseMove(Picture(), QPoint(322, 321));
    QTest::mouseRelease(Picture(), Qt::LeftButton, {}, QPoint(322, 321));
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->View().viewScale, 0.03125);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x4"));
    // The right button zooms out on its press, as it did.
    QTest::mousePress(Picture(), Qt::RightButton, {}, QPoint(320, 320));
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->View().viewScale, 0.125);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x2"));
    QTest::mouseRelease(Picture(), Qt::RightButton, {}, QPoint(320, 320));
}

void TestWheelDrag::wheelAndDragWorkOnADeepView()
{
    DrawMandelbrot("50", "2");
    QVERIFY(driver_->GoTo(Form1Driver::Place("1e-500", "-1.75", "0", 100)));
    QVERIFY(driver_->Session().Deep());

    const QPointF at(100, 400);
    const QPointF exact = Picture()->ToCanvasUnits(at);
    const QPointF u(static_cast<float>(exact.x()), static_cast<float>(exact.y()));
    Wheel(at, 120);
    QVERIFY(driver_->Settle());
    const DeepView& view = driver_->Session().ExactView().view;
    QCOMPARE(QString::fromStdString(view.viewScale.Scientific(3)), QStringLiteral("5.00e-501"));
    // The offset moved by the point's distance from the centre times the change of the scale:
    // ((u - 320) / 100) * 5e-501, far below what a double of 1.75 tells.
    BigFloat expected = *BigFloat::Parse("5e-501", 256);
    mpfr_mul_d(expected.get(), expected.get(), -(u.x() - 320) / 100, MPFR_RNDN);
    BigFloat change(view.offsetX.Precision());
    mpfr_sub_d(change.get(), view.offsetX.get(), 1.75, MPFR_RNDN);
    mpfr_div(change.get(), change.get(), expected.get(), MPFR_RNDN);
    QVERIFY(std::abs(change.ToDouble() - 1) < 1e-6);  // the position in floats
    QCOMPARE(driver_->View().offsetX, 1.75);

    // A drag right by a whole canvas' worth of units moves the offset by 6.41 times the scale.
    const BigFloat before = view.offsetX;
    QTest::mousePress(Picture(), Qt::LeftButton, {}, QPoint(0, 300));
    QTest::mouseMove(Picture(), QPoint(Picture()->width() / 2, 300));
    QTest::mouseMove(Picture(), QPoint(Picture()->width(), 300));
    QTest::mouseRelease(Picture(), Qt::LeftButton, {}, QPoint(Picture()->width(), 300));
    QVERIFY(driver_->Settle());
    const DeepView& panned = driver_->Session().ExactView().view;
    mpfr_sub(change.get(), panned.offsetX.get(), before.get(), MPFR_RNDN);
    mpfr_div(change.get(), change.get(), panned.viewScale.get(), MPFR_RNDN);
    QVERIFY(std::abs(change.ToDouble() - 6.41) < 1e-5);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
    QVERIFY(driver_->messages.empty());
}

void TestWheelDrag::wheelSupersedesARenderAndAHeldClickFollows()
{
    DrawMandelbrot("50", "2");
    const Location place = Form1Driver::Place("1e-500", "-1.75", "0", 100);
    QVERIFY(!driver_->form1.Mandelbrot().GoTo(place));
    // No event has been handled since: the render of the location runs.
    QVERIFY(driver_->Session().Rendering());
    const QPoint centre(Picture()->width() / 2, Picture()->width() / 2);
    const QPointF u = Picture()->ToCanvasUnits(centre);
    QTest::mouseClick(Picture(), Qt::LeftButton, {}, centre);  // held until the render ends
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x0"));
    Wheel(centre, -120);  // supersedes it at once
    QCOMPARE(QString::fromStdString(driver_->Session().ExactView().view.viewScale.Scientific(3)),
             QStringLiteral("2.00e-500"));
    QVERIFY(driver_->Settle());
    // Then the held click: 2e-500 * 0.5 / 2.
    QCOMPARE(QString::fromStdString(driver_->Session().ExactView().view.viewScale.Scientific(3)),
             QStringLiteral("5.00e-501"));
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x2"));
    QVERIFY(std::abs(u.x() - 320) < 1);
    // Back: the wheel's view, then the location's, which its superseded render still reached.
    driver_->Action(QStringLiteral("mnuBack"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(QString::fromStdString(driver_->Session().ExactView().view.viewScale.Scientific(3)),
             QStringLiteral("2.00e-500"));
    driver_->Action(QStringLiteral("mnuBack"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(QString::fromStdString(driver_->Session().ExactView().view.viewScale.Scientific(3)),
             QStringLiteral("1.00e-500"));
    QVERIFY(!driver_->Session().CanGoBack());
}

void TestWheelDrag::nothingMovesWithoutAMandelbrotPicture()
{
    // Before any Draw, and on a Koch curve: the wheel and a drag change nothing.
    const QImage empty = driver_->Picture();
    Wheel(QPointF(100, 100), 120);
    QTest::mousePress(Picture(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(Picture(), QPoint(200, 200));
    QTest::mouseRelease(Picture(), Qt::LeftButton, {}, QPoint(200, 200));
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->Picture(), empty);
    QVERIFY(!driver_->Session().HasView());

    DrawMandelbrot("50", "2");
    QVERIFY(driver_->PickFigure(QStringLiteral("Кривая Коха")));
    QVERIFY(driver_->EnterOrder(QStringLiteral("mnuKohOption"), QStringLiteral("3"), QStringLiteral("KohaCmdOK")));
    QVERIFY(driver_->Draw());
    const QImage koch = driver_->Picture();
    const QImage screen = Picture()->grab().toImage();
    Wheel(QPointF(100, 100), -120);
    QTest::mousePress(Picture(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(Picture(), QPoint(200, 200));
    QCOMPARE(Picture()->grab().toImage(), screen);  // the curve does not follow the pointer
    QCOMPARE(driver_->Picture(), koch);
    QCOMPARE(driver_->View().viewScale, 0.5);
    // Released, it was the press of a click, which (as a click after a curve does) draws the
    // set zoomed about the press.
    QTest::mouseRelease(Picture(), Qt::LeftButton, {}, QPoint(200, 200));
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->View().viewScale, 0.125);
    QCOMPARE(Edit("z00m")->text(), QStringLiteral("x2"));
    QVERIFY(driver_->messages.empty());
}

QTEST_MAIN(TestWheelDrag)
#include "tst_wheeldrag.moc"
