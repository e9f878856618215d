/*
 * Tests the Help window as the user meets it, opened from the main window's menu: its design
 * values, how it closes, the address that lights under the pointer, and its captions after a
 * switch to Russian. Each test gets a fresh main window from init(), opens the Help window through
 * OpenHelp() and finds controls by object name. A message handler installed once collects message
 * texts in messages_; cleanup() destroys the windows and then fails the test if a message came in.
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
constexpr Colour kAddress = 0x008E4837;
constexpr Colour kAddressLit = 0x00FFFFFF;
}

class TestForm5 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensFromTheHelpCommandAsDesigned();
    void okReturnsToTheMainWindowAndDestroysTheWindow_data();
    void okReturnsToTheMainWindowAndDestroysTheWindow();
    void addressLightsUnderThePointer();
    void addressStartsUnlitOnEveryOpening();
    void readsTheSameInRussian();

private:
    Form5* OpenHelp();
    // Searches the whole tree below the window; the result is null when no child has both this
    // name and type T.
    template <typename T = QWidget>
    static T* Child(const QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    static void MoveOnto(QWidget* help, const char* name);

    std::unique_ptr<Form1> form_;
    QStringList messages_;
};

void TestForm5::initTestCase()
{
    InitToolkit();
    SetMessageHandler([this](const MessageRequest& request) { messages_ << request.text; });
}

void TestForm5::init()
{
    messages_.clear();
    // A pointer move is reported only when the position changes: start from no window.
    QCursor::setPos(QPoint(799, 599));
    form_ = std::make_unique<Form1>();
    // Below the Help window, so that the pointer over the Help window finds it and not the
    // main window underneath.
    form_->move(0, 430);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestForm5::cleanup()
{
    form_.reset();
    // deleteLater() waits for an event loop, so pending deletions are carried out here, before the
    // next test builds its windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Compared after the windows are gone, so that a message raised while they are destroyed
    // counts too.
    QCOMPARE(messages_, QStringList());
}

Form5* TestForm5::OpenHelp()
{
    // The command must return while the Help window is still open, since HelpWindow() is read on
    // the next line.
    form_->findChild<QAction*>(QStringLiteral("mnuHelp"))->trigger();
    Form5* help = form_->HelpWindow();
    if (help && !QTest::qWaitForWindowExposed(help))
        return nullptr;
    return help;
}

void TestForm5::MoveOnto(QWidget* help, const char* name)
{
    QWidget* control = Child(help, name);
    QVERIFY2(control, name);
    // The move is aimed at a point of the window, not at the control, so whatever lies on top
    // there receives it.
    QTest::mouseMove(help, control->mapTo(help, control->rect().center()));
}

void TestForm5::opensFromTheHelpCommandAsDesigned()
{
    Form5* help = OpenHelp();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(!form_->isEnabled());
    QVERIFY(form_->isVisible());

    // Client area placed and sized as designed, not resizable, close box only.
    QCOMPARE(help->geometry(), QRect(366, 180, 312, 244));
    QCOMPARE(help->minimumSize(), help->maximumSize());
    QVERIFY(help->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!help->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!help->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    QCOMPARE(help->windowTitle(), QString("Help"));
    QCOMPARE(Child<QLabel>(help, "Label1")->text(), QString("Ruruzudu v.0.9.8."));
    QCOMPARE(Child<QAbstractButton>(help, "Command1")->text(), QString("OK"));
    const QLabel* logo = Child<QLabel>(help, "Image1");
    QVERIFY(logo->isVisible());
    QCOMPARE(logo->pixmap().size(), QSize(79, 108));
    QCOMPARE(BackColorOf(help), Colour(0x00400000));
    QCOMPARE(ForeColorOf(Child(help, "Label9")), kAddress);
    QCOMPARE(ForeColorOf(Child(help, "Label8")), Colour(0x00DFFDF7));

    // Every credit line and the address read in full at the design sizes.
    for (const char* name : {"Label1", "Label3", "Label4", "Label5", "Label2", "Label6", "Label7", "Label9"}) {
        const QLabel* label = Child<QLabel>(help, name);
        QVERIFY2(!label->text().trimmed().isEmpty(), name);
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), name);
    }
    const QLabel* wrapped = Child<QLabel>(help, "Label8");
    // Label8 runs over several lines, so its fit is measured by the height it needs at its width,
    // not by the text's advance.
    QVERIFY(wrapped->wordWrap());
    QVERIFY(wrapped->heightForWidth(wrapped->width()) <= wrapped->height());
}

void TestForm5::okReturnsToTheMainWindowAndDestroysTheWindow_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("OK") << false;
    QTest::newRow("title-bar close box") << true;
}

void TestForm5::okReturnsToTheMainWindowAndDestroysTheWindow()
{
    QFETCH(bool, closeBox);
    // The second pass shows that the command opens a new window after the first one was destroyed.
    for (int opening = 1; opening <= 2; ++opening) {
        // QPointer turns null when the window is destroyed, which the last check waits for; a
        // plain pointer would dangle.
        const QPointer<Form5> help = OpenHelp();
        QVERIFY(help);
        QVERIFY(!form_->isEnabled());
        if (closeBox)
            help->close();
        else
            QTest::mouseClick(Child<QAbstractButton>(help, "Command1"), Qt::LeftButton);
        QVERIFY(form_->isEnabled());
        QVERIFY(form_->isVisible());
        QCOMPARE(form_->HelpWindow(), nullptr);
        // Deletion may come only from the event loop, so this polls, while the checks above must
        // hold as soon as the window closes.
        QTRY_VERIFY(help.isNull());
    }
}

void TestForm5::addressLightsUnderThePointer()
{
    Form5* help = OpenHelp();
    QVERIFY(help);
    QWidget* address = Child(help, "Label9");

    MoveOnto(help, "Label9");
    QCOMPARE(ForeColorOf(address), kAddressLit);
    // Straight on to other controls: nothing puts it back but the background.
    for (const char* other : {"Command1", "Label8", "Label3", "Image1"}) {
        MoveOnto(help, other);
        QVERIFY2(ForeColorOf(address) == kAddressLit, other);
    }
    const QPoint background(300, 230);
    // Guards the chosen point: were a control placed there, the move would no longer test the
    // background.
    QCOMPARE(help->childAt(background), nullptr);
    QTest::mouseMove(help, background);
    QCOMPARE(ForeColorOf(address), kAddress);
    MoveOnto(help, "Label9");
    QCOMPARE(ForeColorOf(address), kAddressLit);
}

void TestForm5::addressStartsUnlitOnEveryOpening()
{
    Form5* help = OpenHelp();
    QVERIFY(help);
    MoveOnto(help, "Label9");
    QCOMPARE(ForeColorOf(Child(help, "Label9")), kAddressLit);
    QTest::mouseClick(Child<QAbstractButton>(help, "Command1"), Qt::LeftButton);

    help = OpenHelp();
    QVERIFY(help);
    QCOMPARE(ForeColorOf(Child(help, "Label9")), kAddress);
}

void TestForm5::readsTheSameInRussian()
{
    // The switch comes before the opening, so the window is shown with Russian already chosen and
    // must still read in English.
    form_->findChild<QAction*>(QStringLiteral("mnuRussian"))->trigger();
    Form5* help = OpenHelp();
    QVERIFY(help);
    QCOMPARE(help->windowTitle(), QString("Help"));
    QCOMPARE(Child<QAbstractButton>(help, "Command1")->text(), QString("OK"));
    QCOMPARE(Child<QLabel>(help, "Label1")->text(), QString("Ruruzudu v.0.9.8."));
}

QTEST_MAIN(TestForm5)
#include "tst_form5.moc"
