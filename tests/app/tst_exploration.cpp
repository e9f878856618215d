// The options menu's tools beyond the design: the L-system rule editor and its curves, the
// Formula submenu and the Julia set of the last clicked point, driven through the main window.

#include "form1driver.h"
#include "../deep/plainmpfrcount.h"

#include "app/explorationtools.h"
#include "colouring/pointcolour.h"
#include "curves/lsystemdialog.h"
#include "deep/deepview.h"
#include "drawing/lsystem.h"
#include "engine/formula.h"
#include "engine/gridpoint.h"
#include "engine/orbit.h"
#include "formats/location.h"
#include "mandelbrot/form3.h"
#include "mandelbrot/juliapane.h"
#include "toolkit/imagecanvas.h"
#include "toolkit/startup.h"
#include "view/measure.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

namespace {
const QString kMandelbrot = QStringLiteral("Множество Мандельброта");

// A rule followed by n different Cyrillic characters, from U+0400 on.
QString OtherSymbols(int n)
{
    QString text = QStringLiteral("F = F");
    for (int i = 0; i < n; ++i)
        text += QChar(0x400 + i);
    return text;
}
}

class TstExploration : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InitToolkit(); }
    void init() { driver_ = std::make_unique<Form1Driver>(); }
    void cleanup() { driver_.reset(); }

    void editorRefusesBadRulesBeforeDrawing_data();
    void editorRefusesBadRulesBeforeDrawing();
    void otherCharactersAreSymbolsThatTakeRules();
    void presetDrawnOnTheCanvasInTheLineColour();
    void captionsFollowTheLanguage();
    void formulaDrawsEveryPointByItsPlainLoop_data();
    void formulaDrawsEveryPointByItsPlainLoop();
    void juliaSetOfTheLastClickedPoint();
    void paneDocksBesideTheCanvas();
    void onePaneRequestPerPointerMove();
    void shiftShowsTheOrbitInItsOwnWindow_data();
    void shiftShowsTheOrbitInItsOwnWindow();
    void orbitOfADeepPointIsItsCountInThePicture();

private:
    LSystemDialog& OpenEditor();
    void Fill(LSystemDialog& editor, const QString& axiom, const QString& rules, const QString& angle,
              const QString& iterations);
    void DrawMandelbrot(const QString& count);
    void ExpectPicture(const Formula& formula);

    std::unique_ptr<Form1Driver> driver_;
};

LSystemDialog& TstExploration::OpenEditor()
{
    QAction* action = driver_->Action(QStringLiteral("mnuLSystem"));
    [&] { QVERIFY(action && action->isEnabled()); }();
    action->trigger();
    return driver_->form1.Tools().LSystemEditor();
}

void TstExploration::Fill(LSystemDialog& editor, const QString& axiom, const QString& rules, const QString& angle,
                          const QString& iterations)
{
    editor.findChild<QLineEdit*>(QStringLiteral("txtAxiom"))->setText(axiom);
    editor.findChild<QPlainTextEdit*>(QStringLiteral("txtRules"))->setPlainText(rules);
    editor.findChild<QLineEdit*>(QStringLiteral("txtAngle"))->setText(angle);
    editor.findChild<QLineEdit*>(QStringLiteral("txtIterations"))->setText(iterations);
}

void TstExploration::editorRefusesBadRulesBeforeDrawing_data()
{
    QTest::addColumn<QString>("axiom");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QString>("iterations");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty axiom") << "" << "F = F+F" << "90" << "2" << "The axiom is empty.";
    QTest::newRow("unknown symbol in the axiom") << "F*F" << "" << "90" << "1" << "Unknown symbol * in the axiom.";
    QTest::newRow("unknown symbol in a rule") << "F" << "F = F+Q" << "90" << "1" << "Unknown symbol Q in the rule for F.";
    QTest::newRow("line that is not a rule") << "F" << "F = FF\nFF" << "90" << "1"
                                             << "Line 2 of the rules is not a rule: one symbol, = and its replacement.";
    QTest::newRow("rule for a turn") << "F" << "+ = F" << "90" << "1" << "The symbol + cannot have a rule.";
    QTest::newRow("two rules for F") << "F" << "F = FF\nF = F" << "90" << "1" << "Two rules for F.";
    // Characters outside ASCII are symbols of their own, named as typed in the message.
    QTest::newRow("Cyrillic letter in the axiom") << "FЖ" << "" << "90" << "1" << "Unknown symbol Ж in the axiom.";
    QTest::newRow("Cyrillic letter in a rule") << "F" << "F = F+ЖF" << "90" << "1"
                                               << "Unknown symbol Ж in the rule for F.";
    QTest::newRow("symbol beyond the BMP") << "F\U0001F600" << "" << "90" << "1" << "Unknown symbol \U0001F600 in the axiom.";
    QTest::newRow("Cyrillic letter without a rule") << "ЖF" << "Ы = F" << "90" << "1" << "Unknown symbol Ж in the axiom.";
    QTest::newRow("more than 128 other symbols") << "F" << OtherSymbols(129) << "90" << "1"
                                                 << "More than 128 different symbols outside ASCII.";
    QTest::newRow("bracket left open") << "F[+F" << "" << "90" << "1" << "Unbalanced brackets in the axiom.";
    QTest::newRow("angle not a number") << "F" << "" << "ninety" << "1" << "The angle is not a number.";
    QTest::newRow("too many iterations") << "F" << "" << "90" << "41" << "Iterations: a whole number from 0 to 40.";
    QTest::newRow("iterations not a number") << "F" << "" << "90" << "2.5" << "Iterations: a whole number from 0 to 40.";
    // 4^12 segments, found from the rule without expanding it.
    QTest::newRow("growth past 4 M") << "F" << "F = F+F-F-F" << "90" << "12"
                                     << "The rules grow past 4194304 segments: take fewer iterations.";
}

void TstExploration::editorRefusesBadRulesBeforeDrawing()
{
    QFETCH(QString, axiom);
    QFETCH(QString, rules);
    QFETCH(QString, angle);
    QFETCH(QString, iterations);
    QFETCH(QString, message);
    LSystemDialog& editor = OpenEditor();
    int drawn = 0;
    connect(&editor, &LSystemDialog::DrawRequested, this, [&] { ++drawn; });
    const QImage before = driver_->Picture();
    Fill(editor, axiom, rules, angle, iterations);
    QVERIFY(Form1Driver::Click(&editor, QStringLiteral("cmdLSystemDraw")));
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].text, message);
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Error);
    QCOMPARE(driver_->messages[0].title, QStringLiteral("L-system curves..."));
    QCOMPARE(drawn, 0);
    QCOMPARE(driver_->Picture(), before);
    QVERIFY(editor.isVisible());
}

void TstExploration::otherCharactersAreSymbolsThatTakeRules()
{
    LSystemDialog& editor = OpenEditor();
    std::vector<LSystem> asked;
    connect(&editor, &LSystemDialog::DrawRequested, this, [&](const LSystem& system) { asked.push_back(system); });
    // Ж and Ы rewrite into each other; only F draws.
    Fill(editor, QStringLiteral("Ж"), QStringLiteral("Ж = F+Ы\nЫ = Ж−F"), QStringLiteral("90"), QStringLiteral("3"));
    QVERIFY(Form1Driver::Click(&editor, QStringLiteral("cmdLSystemDraw")));
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->messages.size(), 0u);
    QCOMPARE(asked.size(), 1u);
    QCOMPARE(LSystemSegmentCount(asked[0]), 3);  // Ж, F+Ы, F+Ж-F, F+F+Ы-F
    QCOMPARE(asked[0].rules.size(), 2u);
    QCOMPARE(asked[0].rules[1].replacement, std::string("\x80-F"));  // Ж as the first other symbol, − as -
}

void TstExploration::presetDrawnOnTheCanvasInTheLineColour()
{
    driver_->Canvas().SetForeColor(RgbColour(200, 30, 40));
    LSystemDialog& editor = OpenEditor();
    auto* presets = editor.findChild<QComboBox*>(QStringLiteral("cboPreset"));
    const int dragon = presets->findText(QStringLiteral("Heighway dragon"));
    QVERIFY(dragon >= 0);
    editor.ChoosePreset(dragon);
    // A minus sign pasted from elsewhere reads as '-'.
    QString rules = editor.findChild<QPlainTextEdit*>(QStringLiteral("txtRules"))->toPlainText();
    editor.findChild<QPlainTextEdit*>(QStringLiteral("txtRules"))->setPlainText(rules.replace('-', QChar(0x2212)));
    QVERIFY(Form1Driver::Click(&editor, QStringLiteral("cmdLSystemDraw")));
    QVERIFY(driver_->Settle());
    QVERIFY(driver_->messages.empty());

    // The same curve drawn straight onto a canvas of the same size: pixel for pixel.
    const LSystem& system = LSystemPresets()[static_cast<std::size_t>(dragon)].system;
    const QImage shown = driver_->Picture();
    ImageCanvas expected(shown.width(), shown.height());
    expected.SetForeColor(RgbColour(200, 30, 40));
    expected.Cls();
    DrawLSystem(expected, system, LSystemGeometry::Turtle, FitLSystem(system, LSystemGeometry::Turtle, 641, shown.height(), 4));
    QCOMPARE(shown, expected.Image());
    QVERIFY(driver_->PixelsOtherThan(Form1Driver::kStartBackground) > 2000);
}

void TstExploration::captionsFollowTheLanguage()
{
    LSystemDialog& editor = OpenEditor();
    driver_->Action(QStringLiteral("mnuRussian"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->Action(QStringLiteral("mnuLSystem"))->text(), QStringLiteral("Кривые L-систем..."));
    QCOMPARE(driver_->Action(QStringLiteral("mnuJuliaPane"))->text(), QStringLiteral("Панель Жюлиа"));
    QCOMPARE(driver_->Action(QStringLiteral("mnuFormula1"))->text(), QStringLiteral("Горящий корабль"));
    QCOMPARE(driver_->Action(QStringLiteral("mnuFormula5"))->text(), QStringLiteral("Мультиброт z^5"));
    QCOMPARE(editor.findChild<QPushButton*>(QStringLiteral("cmdLSystemDraw"))->text(), QStringLiteral("Рисовать"));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Кривые L-систем"));
    QCOMPARE(driver_->form1.Tools().Pane().windowTitle(), QStringLiteral("Множество Жюлиа"));
    // Qt's own file chooser speaks Russian too (Qt's translations, package qt6-translations-l10n).
    const auto lookIn = [] {
        QFileDialog chooser;
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        const auto labels = chooser.findChildren<QLabel*>(QStringLiteral("lookInLabel"));
        return labels.isEmpty() ? QString() : labels.front()->text();
    };
    QCOMPARE(lookIn(), QStringLiteral("Перейти к:"));
    driver_->Action(QStringLiteral("mnuEnglish"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->Action(QStringLiteral("mnuFormula5"))->text(), QStringLiteral("Multibrot z^5"));
    QCOMPARE(lookIn(), QStringLiteral("Look in:"));
}

void TstExploration::DrawMandelbrot(const QString& count)
{
    QVERIFY(driver_->PickFigure(kMandelbrot));
    driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(QStringLiteral("txtCountColors"))->setText(count);
    driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(QStringLiteral("txtz00m"))->setText("1");
    QVERIFY(driver_->Draw());
}

// Every tenth point of the grid has the colour of its count by the formula's plain loop.
void TstExploration::ExpectPicture(const Formula& formula)
{
    const MandelbrotSession& session = driver_->Session();
    const QImage picture = driver_->Picture();
    const auto& palette = session.Palette();
    int checked = 0;
    for (int i = 0; i <= session.GridWidth(); i += 10)
        for (int j = 0; j <= session.GridHeight(); j += 10) {
            const std::int32_t count = FormulaIterations(formula, GridPointX(session.View().view, i, session.GridWidth()),
                                                         GridPointY(session.View().view, j, session.GridHeight()),
                                                         session.MaxIterations());
            const std::uint32_t expected = ToArgb(PointColour(count, session.MaxIterations(), palette.data()));
            if (picture.pixel(i, j) != expected)
                QFAIL(qPrintable(QStringLiteral("point (%1, %2): %3, expected %4").arg(i).arg(j).arg(picture.pixel(i, j), 0, 16).arg(expected, 0, 16)));
            ++checked;
        }
    QCOMPARE(checked, 65 * 65);
}

void TstExploration::formulaDrawsEveryPointByItsPlainLoop_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("power");
    QTest::newRow("Burning Ship") << 1 << int(FormulaKind::BurningShip) << 0;
    QTest::newRow("Tricorn") << 2 << int(FormulaKind::Tricorn) << 0;
    QTest::newRow("Multibrot z^3") << 3 << int(FormulaKind::Multibrot) << 3;
    QTest::newRow("Multibrot z^8") << 8 << int(FormulaKind::Multibrot) << 8;
}

void TstExploration::formulaDrawsEveryPointByItsPlainLoop()
{
    QFETCH(int, item);
    QFETCH(int, kind);
    QFETCH(int, power);
    DrawMandelbrot("150");
    driver_->Action(QStringLiteral("mnuFormula%1").arg(item))->trigger();
    QVERIFY(driver_->Settle());
    QVERIFY(driver_->messages.empty());
    const MandelbrotSession& session = driver_->Session();
    QCOMPARE(int(session.ShownFormula().kind), kind);
    if (power > 0)
        QCOMPARE(session.ShownFormula().power, power);
    const MandelbrotView home = FormulaHomeView(session.ShownFormula());
    QCOMPARE(session.View().view.viewScale, home.viewScale);
    QCOMPARE(session.View().view.offsetX, home.offsetX);
    ExpectPicture(session.ShownFormula());
    QVERIFY(driver_->Action(QStringLiteral("mnuFormula%1").arg(item))->isChecked());

    // A click zooms the same formula, and Back returns to its first view.
    emit driver_->Find<PictureBox>(QStringLiteral("Picture1"))->MouseDown(1, 300, 300);
    QVERIFY(driver_->Settle());
    QCOMPARE(int(session.ShownFormula().kind), kind);
    QVERIFY(session.View().view.viewScale < home.viewScale);
    ExpectPicture(session.ShownFormula());
    driver_->Action(QStringLiteral("mnuBack"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(session.View().view.viewScale, home.viewScale);

    // Back to the Mandelbrot set: Draw gives the designed view again.
    driver_->Action(QStringLiteral("mnuFormula0"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(session.View().view.viewScale, 0.5);
    QCOMPARE(session.View().view.offsetX, 0.5);
    QCOMPARE(session.View().view.offsetY, -0.2);
}

void TstExploration::juliaSetOfTheLastClickedPoint()
{
    DrawMandelbrot("100");
    const MandelbrotSession& session = driver_->Session();
    const PlanePoint clicked = PointAt(session.View().view, session.GridWidth(), session.GridHeight(), 396, 130);
    emit driver_->Find<PictureBox>(QStringLiteral("Picture1"))->MouseDown(1, 396, 130);
    QVERIFY(driver_->Settle());
    driver_->Action(QStringLiteral("mnuFormula9"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(int(session.ShownFormula().kind), int(FormulaKind::Julia));
    QCOMPARE(session.ShownFormula().juliaX, clicked.cx);
    QCOMPARE(session.ShownFormula().juliaY, clicked.cy);
    ExpectPicture(session.ShownFormula());
    // The status bar names the set by its c, as the Julia pane writes it: 8 digits, a minus sign.
    const auto digits = [](double v) { return QString::number(std::abs(v), 'g', 8); };
    const QString c = digits(clicked.cx).prepend(clicked.cx < 0 ? "-" : "") + (clicked.cy < 0 ? " − " : " + ") +
                      digits(clicked.cy) + "i";
    QCOMPARE(driver_->Find<QLabel>(QStringLiteral("statusPrecision"))->text(),
             "Julia set of c = " + c);
    // Clicks on the Julia set zoom it; its c stays the one clicked on the Mandelbrot set.
    emit driver_->Find<PictureBox>(QStringLiteral("Picture1"))->MouseDown(1, 320, 320);
    QVERIFY(driver_->Settle());
    QCOMPARE(session.ShownFormula().juliaX, clicked.cx);
    QCOMPARE(session.LastClickedPoint()->cx, clicked.cx);
    ExpectPicture(session.ShownFormula());
    QCOMPARE(driver_->Find<QLabel>(QStringLiteral("statusPrecision"))->text(), "Julia set of c = " + c);
    // Back on the Mandelbrot set the status bar says only how it was drawn.
    driver_->Action(QStringLiteral("mnuFormula0"))->trigger();
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->Find<QLabel>(QStringLiteral("statusPrecision"))->text(), QStringLiteral("Drawn in double precision"));
}

void TstExploration::paneDocksBesideTheCanvas()
{
    auto* picture = driver_->Find<PictureBox>(QStringLiteral("Picture1"));
    const QSize canvas = picture->size();
    const QSize window = driver_->form1.size();
    driver_->Action(QStringLiteral("mnuJuliaPane"))->trigger();
    JuliaPane& pane = driver_->form1.Tools().Pane();
    QTRY_VERIFY(pane.isVisible());
    QVERIFY(pane.isFloating());
    pane.setFloating(false);
    QTRY_VERIFY(driver_->form1.width() > window.width());
    QCOMPARE(picture->size(), canvas);
    QVERIFY(pane.geometry().left() >= picture->geometry().right());
    // Hidden while docked, it gives the width back, and takes it again when shown.
    driver_->Action(QStringLiteral("mnuJuliaPane"))->trigger();
    QTRY_COMPARE(driver_->form1.size(), window);
    driver_->Action(QStringLiteral("mnuJuliaPane"))->trigger();
    QTRY_VERIFY(driver_->form1.width() > window.width());
    QCOMPARE(picture->size(), canvas);
    pane.setFloating(true);
    QTRY_COMPARE(driver_->form1.size(), window);
    QCOMPARE(picture->size(), canvas);
    // Closing the pane clears its menu item.
    pane.close();
    QTRY_VERIFY(!driver_->Action(QStringLiteral("mnuJuliaPane"))->isChecked());
}

void TstExploration::onePaneRequestPerPointerMove()
{
    auto* picture = driver_->Find<PictureBox>(QStringLiteral("Picture1"));
    auto move = [picture](QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &event);
    };
    JuliaPane& pane = driver_->form1.Tools().Pane();
    DrawMandelbrot("50");
    move({100, 100});
    QCOMPARE(pane.Requested(), 0u);  // the pane is closed
    driver_->Action(QStringLiteral("mnuJuliaPane"))->trigger();
    QTRY_VERIFY(pane.isVisible());
    move({100, 100});
    QCOMPARE(pane.Requested(), 1u);
    move({120, 90});
    QCOMPARE(pane.Requested(), 2u);
    QTRY_COMPARE(pane.Shown(), 2u);
    // Over a curve there is no c: the pane stays as it was.
    driver_->Canvas().Cls();
    move({130, 90});
    QCOMPARE(pane.Requested(), 2u);
}

void TstExploration::shiftShowsTheOrbitInItsOwnWindow_data()
{
    QTest::addColumn<bool>("otherActive");  // another window is the active one
    QTest::addColumn<bool>("pressedInOther");
    QTest::addColumn<bool>("shown");
    QTest::newRow("main window active") << false << false << true;
    // As without a window manager, where the main window is never made active.
    QTest::newRow("main window not active") << true << false << true;
    QTest::newRow("Shift typed in another window") << true << true << false;
}

void TstExploration::shiftShowsTheOrbitInItsOwnWindow()
{
    QFETCH(bool, otherActive);
    QFETCH(bool, pressedInOther);
    QFETCH(bool, shown);
    auto* picture = driver_->Find<PictureBox>(QStringLiteral("Picture1"));
    DrawMandelbrot("50");
    QWidget other;
    other.resize(100, 100);
    if (otherActive) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!driver_->form1.isActiveWindow());
    }
    const QPointF at(100, 100);
    QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &move);
    const auto* orbit = driver_->Find<QLabel>(QStringLiteral("statusOrbit"));
    QVERIFY(!orbit->isVisibleTo(&driver_->form1));
    QWidget* target = pressedInOther ? &other : static_cast<QWidget*>(picture);
    QTest::keyPress(target, Qt::Key_Shift);
    QCOMPARE(orbit->isVisibleTo(&driver_->form1), shown);
    if (shown)
        QVERIFY2(orbit->text().startsWith(QStringLiteral("Orbit: ")), qPrintable(orbit->text()));
    QTest::keyRelease(target, Qt::Key_Shift);
    QVERIFY(!orbit->isVisibleTo(&driver_->form1));
}

// Past double precision every point of the view rounds to one c in doubles: Shift tells the
// count of the point under the pointer as the picture has it, the count of its own c.
void TstExploration::orbitOfADeepPointIsItsCountInThePicture()
{
    auto* picture = driver_->Find<PictureBox>(QStringLiteral("Picture1"));
    DrawMandelbrot("50");
    Location place = Form1Driver::Place("1e-30", "-0.743643887037158", "0.131825904205312", 6000);
    QVERIFY(driver_->GoTo(place));
    QVERIFY(driver_->Session().Deep());

    const QPoint at(100, 100);
    const QPointF canvas = picture->ToCanvasUnits(at);
    const QPoint grid(qRound(canvas.x()), qRound(canvas.y()));
    QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &move);
    QTest::keyPress(picture, Qt::Key_Shift);
    const auto* orbit = driver_->Find<QLabel>(QStringLiteral("statusOrbit"));

    const MandelbrotSession& session = driver_->Session();
    const DeepPoint c = DeepPointAt(session.ExactView().view, session.GridWidth(), session.GridHeight(), grid.x(),
                                    grid.y());
    const int expected = PlainMpfrCount(c.cx.get(), c.cy.get(), 6000);
    QVERIFY2(expected > 0 && expected < 6000, qPrintable(QString::number(expected)));
    // The orbit of the rounded c would say otherwise.
    const Orbit rounded = TraceOrbit(Formula{FormulaKind::Mandelbrot}, mpfr_get_d(c.cx.get(), MPFR_RNDN),
                                     mpfr_get_d(c.cy.get(), MPFR_RNDN), 6000);
    QVERIFY2(rounded.iterations != expected, qPrintable(QString::number(expected)));
    QCOMPARE(orbit->text(), QStringLiteral("Orbit: escapes at iteration %1 (the picture's count)").arg(expected));
    QTest::keyRelease(picture, Qt::Key_Shift);

    // A picture stopped before it was whole has no count to tell.
    place.scale = "1e-31";
    QVERIFY(!driver_->form1.Mandelbrot().GoTo(place));
    driver_->form1.Mandelbrot().Cancel();
    QVERIFY(driver_->Settle());
    QTest::keyPress(picture, Qt::Key_Shift);
    QCOMPARE(orbit->text(), QStringLiteral("Orbit: the picture was not drawn whole, so its count is not known"));
    QTest::keyRelease(picture, Qt::Key_Shift);
}

QTEST_MAIN(TstExploration)
#include "tst_exploration.moc"
