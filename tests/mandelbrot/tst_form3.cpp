// The Mandelbrot options dialog as the user meets it from the main window.
#include "app/form1.h"
#include "mandelbrot/form3.h"
#include "toolkit/messagebox.h"
#include "toolkit/startup.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <vector>

class TestForm3 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void okRefusesAnEmptyCount_data();
    void okRefusesAnEmptyCount();
    void okWithABlankCountClosesAndDrawReportsZero();
    void countTakesAtMostSixCharacters_data();
    void countTakesAtMostSixCharacters();
    void focusStartsOnOkAndFollowsTheDesignedOrder();
    void reopeningShowsTheTextsEnteredBefore();
    void closingFromTheTitleBarUnloadsAndEnablesTheMainWindow();

private:
    Form3& Open();
    QLineEdit* Edit(const char* name) { return form_->MandelbrotDialog().findChild<QLineEdit*>(name); }
    void ClickOk() { QTest::mouseClick(form_->MandelbrotDialog().findChild<QPushButton*>("cmdMandelbrotOK"), Qt::LeftButton); }

    std::unique_ptr<Form1> form_;
    std::vector<MessageRequest> messages_;
};

void TestForm3::initTestCase()
{
    InitToolkit();
}

void TestForm3::init()
{
    messages_.clear();
    SetMessageHandler([this](const MessageRequest& request) { messages_.push_back(request); });
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    auto* combo = form_->findChild<QComboBox*>("Combo1");
    const int index = combo->findText(QStringLiteral("Множество Мандельброта"));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void TestForm3::cleanup()
{
    form_.reset();
    SetMessageHandler({});
}

Form3& TestForm3::Open()
{
    form_->findChild<QAction*>("mnuMandelbrotOptions")->trigger();
    Form3& dialog = form_->MandelbrotDialog();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(&dialog)); }();
    return dialog;
}

void TestForm3::okRefusesAnEmptyCount_data()
{
    QTest::addColumn<QString>("zoom");
    QTest::newRow("no zoom factor") << QString();
    QTest::newRow("with a zoom factor") << QStringLiteral("2");
}

void TestForm3::okRefusesAnEmptyCount()
{
    QFETCH(QString, zoom);
    Form3& dialog = Open();
    QVERIFY(!form_->isEnabled());
    Edit("txtz00m")->setText(zoom);
    ClickOk();
    QCOMPARE(messages_.size(), 1u);
    QCOMPARE(messages_[0].text, QStringLiteral("Insert count colors!"));
    QCOMPARE(messages_[0].icon, MessageIcon::Information);
    QCOMPARE(messages_[0].title, QStringLiteral("Option's Mandelbrot"));
    QVERIFY(dialog.isVisible());
    QVERIFY(!form_->isEnabled());
}

void TestForm3::okWithABlankCountClosesAndDrawReportsZero()
{
    Form3& dialog = Open();
    Edit("txtCountColors")->setText(" ");
    ClickOk();
    QVERIFY(messages_.empty());
    QVERIFY(!dialog.isVisible());
    QVERIFY(form_->isEnabled());
    QTest::mouseClick(form_->findChild<QPushButton*>("cmdDraw"), Qt::LeftButton);
    QCOMPARE(messages_.size(), 1u);
    QCOMPARE(messages_[0].text, QStringLiteral("Count Color = 0!"));
}

void TestForm3::countTakesAtMostSixCharacters_data()
{
    QTest::addColumn<bool>("paste");
    QTest::newRow("typed") << false;
    QTest::newRow("pasted") << true;
}

void TestForm3::countTakesAtMostSixCharacters()
{
    QFETCH(bool, paste);
    Open();
    QLineEdit* count = Edit("txtCountColors");
    count->setFocus();
    if (paste) {
        QGuiApplication::clipboard()->setText("12345678");
        QTest::keySequence(count, QKeySequence::Paste);
    } else {
        QTest::keyClicks(count, "1234567");
    }
    QCOMPARE(count->text(), QStringLiteral("123456"));
}

void TestForm3::focusStartsOnOkAndFollowsTheDesignedOrder()
{
    Form3& dialog = Open();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.focusWidget()->objectName(), QStringLiteral("cmdMandelbrotOK"));
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    QCOMPARE(dialog.focusWidget()->objectName(), QStringLiteral("txtCountColors"));
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    QCOMPARE(dialog.focusWidget()->objectName(), QStringLiteral("txtz00m"));
}

void TestForm3::reopeningShowsTheTextsEnteredBefore()
{
    Open();
    Edit("txtCountColors")->setText("300");
    Edit("txtz00m")->setText("3");
    ClickOk();
    Open();
    QCOMPARE(Edit("txtCountColors")->text(), QStringLiteral("300"));
    QCOMPARE(Edit("txtz00m")->text(), QStringLiteral("3"));
}

void TestForm3::closingFromTheTitleBarUnloadsAndEnablesTheMainWindow()
{
    Form3& dialog = Open();
    Edit("txtCountColors")->setText("300");
    QPointer<Form3> closed(&dialog);
    dialog.close();
    QVERIFY(form_->isEnabled());
    QTRY_VERIFY(closed.isNull());
    QCOMPARE(Edit("txtCountColors")->text(), QString());
}

QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
