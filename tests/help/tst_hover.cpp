/*
 * Tests how controls of the main window light under the pointer and go back when it reaches the
 * bare background. The table kLitControls says for each control whether its background or its text
 * colour changes, and ColourOf(), Lit() and Resting() turn that into the colour to read and to
 * expect. Pointer moves go through MoveTo() in coordinates of the central area, and
 * VerifyAllResting() is the common check that nothing is lit. Further tests cover the picture
 * toggled by Label3 and the main window disabled behind the Help window.
 */
#include "app/form1.h"
#include "help/form5.h"
#include "toolkit/design.h"
#include "toolkit/messagebox.h"
#include "toolkit/startup.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
constexpr Colour kButtonLit = 0x00FCEDDC;
constexpr Colour kButtonResting = 0x00F0A653;
constexpr Colour kTextLit = 0x00FFFFFF;
constexpr Colour kTextResting = 0x00400000;

enum class Lights { Background, Text };

struct LitControl {
    const char* name;
    Lights lights;
};

// Both the data rows of lightsUnderPointer() and VerifyAllResting() walk this table, so a control
// added here is tested for lighting, for staying dark and for going back.
const LitControl kLitControls[] = {
    {"cmdDraw", Lights::Background}, {"cmdClear", Lights::Background}, {"Command3", Lights::Background},
    {"Frame1", Lights::Text},        {"Label1", Lights::Text},          {"lblTime", Lights::Text},
    {"Label3", Lights::Text},
};

Colour ColourOf(const QWidget* widget, Lights lights)
{
    return lights == Lights::Background ? BackColorOf(widget) : ForeColorOf(widget);
}

Colour Lit(Lights lights)
{
    return lights == Lights::Background ? kButtonLit : kTextLit;
}

Colour Resting(Lights lights)
{
    return lights == Lights::Background ? kButtonResting : kTextResting;
}
}

class TestHover : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lightsUnderPointer_data();
    void lightsUnderPointer();
    void litControlsStayLitUntilBackground_data();
    void litControlsStayLitUntilBackground();
    void logoToggledByClicksOnLabel3();
    void disabledWindowNeitherLightsNorResets();

private:
    QWidget* Control(const char* name) const { return form_->findChild<QWidget*>(QLatin1String(name)); }
    // The pointer moving over a point of the central area, delivered as the window system
    // would: to whatever control lies under it.
    void MoveTo(QPoint point) const { QTest::mouseMove(form_->centralWidget(), point); }
    void MoveOnto(const char* name) const;
    void MoveOverBackground() const { MoveTo(bare_); }
    // Its checks return only from the helper itself, so after a failure here the calling test
    // still runs on with the failure recorded.
    void VerifyAllResting() const;

    std::unique_ptr<Form1> form_;
    QPoint bare_;  // a point of the bare background, right of the logo outline
    QStringList messages_;
};

void TestHover::initTestCase()
{
    InitToolkit();
    SetMessageHandler([this](const MessageRequest& request) { messages_ << request.text; });
}

void TestHover::init()
{
    messages_.clear();
    // A pointer move is reported only when the position changes: start from no window.
    QCursor::setPos(QPoint(799, 599));
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    bare_ = QPoint(750, 330);
    // Makes sure that no control covers the point, since the tests rely on it to reset the lights.
    QCOMPARE(form_->centralWidget()->childAt(bare_), nullptr);
    VerifyAllResting();
}

void TestHover::cleanup()
{
    form_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(messages_, QStringList());
}

void TestHover::MoveOnto(const char* name) const
{
    const QWidget* control = Control(name);
    QVERIFY2(control, name);
    // The advice frame's middle holds the advice labels; below them is the frame itself.
    const QPoint inside = qstrcmp(name, "Frame1") == 0 ? QPoint(control->width() / 2, control->height() - 6)
                                                       : control->rect().center();
    // A frame 100 pixels high would be entered at y 94, clear of its middle; the point is then
    // moved from the control's coordinates to those MoveTo() takes.
    MoveTo(control->mapTo(form_->centralWidget(), inside));
}

void TestHover::VerifyAllResting() const
{
    for (const LitControl& control : kLitControls)
        QVERIFY2(ColourOf(Control(control.name), control.lights) == Resting(control.lights), control.name);
    // isHidden() asks for the label's own state; isVisible() would also be false for a label
    // hidden along with its parent.
    QVERIFY(Control("lblAdvice5")->isHidden());
}

void TestHover::lightsUnderPointer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Lights>("lights");
    for (const LitControl& control : kLitControls)
        QTest::newRow(control.name) << QString(control.name) << control.lights;
}

void TestHover::lightsUnderPointer()
{
    QFETCH(QString, name);
    QFETCH(Lights, lights);
    const QByteArray controlName = name.toLatin1();

    MoveOverBackground();
    MoveOnto(controlName);
    QCOMPARE(ColourOf(Control(controlName), lights), Lit(lights));
    // Only the control under the pointer lights.
    for (const LitControl& other : kLitControls)
        if (name != QLatin1String(other.name))
            QVERIFY2(ColourOf(Control(other.name), other.lights) == Resting(other.lights), other.name);
    // "Logo..." also shows its hint.
    QCOMPARE(Control("lblAdvice5")->isVisible(), name == QLatin1String("Label3"));

    MoveOverBackground();
    VerifyAllResting();
}

void TestHover::litControlsStayLitUntilBackground_data()
{
    QTest::addColumn<QPoint>("background");
    // Inside the outlines and on the decoration lines is still the background.
    QTest::newRow("bare") << QPoint(750, 330);
    QTest::newRow("inside Shape2, between the buttons") << QPoint(612, 76);
    QTest::newRow("inside Shape4, logo hidden") << QPoint(655, 330);
    QTest::newRow("on Line2") << QPoint(680, 152);
}

void TestHover::litControlsStayLitUntilBackground()
{
    QFETCH(QPoint, background);

    // Lights are left on one after another: a background colour, a text colour with its hint, and
    // another text colour, all still lit when the loop starts.
    MoveOnto("cmdDraw");
    MoveOnto("Label3");
    MoveOnto("Frame1");
    // Controls without highlighting neither light nor put anything back.
    for (const char* other : {"Picture1", "Combo1", "lblSelect", "txt", "z00m"}) {
        MoveOnto(other);
        QVERIFY2(BackColorOf(Control("cmdDraw")) == kButtonLit, other);
        QVERIFY2(ForeColorOf(Control("Label3")) == kTextLit, other);
        QVERIFY2(ForeColorOf(Control("Frame1")) == kTextLit, other);
        QVERIFY2(Control("lblAdvice5")->isVisible(), other);
    }
    // The loop has just moved over lblSelect, which must not have lit itself.
    QCOMPARE(ForeColorOf(Control("lblSelect")), kTextResting);

    MoveTo(background);
    VerifyAllResting();
}

void TestHover::logoToggledByClicksOnLabel3()
{
    QWidget* image = Control("Image1");
    QWidget* label3 = Control("Label3");
    QVERIFY(image->isHidden());
    QTest::mouseClick(label3, Qt::LeftButton);
    QVERIFY(image->isVisible());
    // The picture itself does nothing on a click, and the background does not hide it.
    QTest::mouseClick(image, Qt::LeftButton);
    QVERIFY(image->isVisible());
    MoveOverBackground();
    QVERIFY(image->isVisible());
    // The second and third clicks show a toggle: hidden again, then shown again.
    QTest::mouseClick(label3, Qt::LeftButton);
    QVERIFY(image->isHidden());
    QTest::mouseClick(label3, Qt::LeftButton);
    QVERIFY(image->isVisible());
}

void TestHover::disabledWindowNeitherLightsNorResets()
{
    // Lit before the Help window opens, so that the test can tell a light left alone from one
    // reset.
    MoveOnto("cmdDraw");
    form_->findChild<QAction*>(QStringLiteral("mnuHelp"))->trigger();
    const QPointer<Form5> help = form_->HelpWindow();
    QVERIFY(help);
    QVERIFY(!form_->isEnabled());

    MoveOverBackground();
    QCOMPARE(BackColorOf(Control("cmdDraw")), kButtonLit);
    // Command3 must stay dark: moves over the disabled window switch lights neither off nor on.
    MoveOnto("Command3");
    QCOMPARE(BackColorOf(Control("Command3")), kButtonResting);
    // A disabled label takes no click.
    QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MousePress\" not accepted by receiving widget");
    // ignoreMessage() also demands the message: the test fails unless both warnings arrive, which
    // proves that press and release were refused.
    QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MouseRelease\" not accepted by receiving widget");
    QTest::mouseClick(Control("Label3"), Qt::LeftButton);
    QVERIFY(Control("Image1")->isHidden());

    QTest::mouseClick(help->findChild<QAbstractButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(form_->isEnabled());
    // Closing the Help window resets nothing by itself; only the next move over the background
    // does.
    QCOMPARE(BackColorOf(Control("cmdDraw")), kButtonLit);
    // The pointer was last over Command3, so this is a real change of position and is reported.
    MoveOverBackground();
    VerifyAllResting();
}

QTEST_MAIN(TestHover)
#include "tst_hover.moc"
