// The Mandelbrot options dialog as the user meets it from the main window.
#include "form1driver.h"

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
    QLineEdit* Edit(const char* name) { return driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(name); }
    void ClickOk() { QTest::mouseClick(driver_->form1.MandelbrotDialog().findChild<QPushButton*>("cmdMandelbrotOK"), Qt::LeftButton); }

    std::unique_ptr<Form1Driver> driver_;
};

void TestForm3::initTestCase()
{
    InitToolkit();
}

void TestForm3::init()
{
    driver_ = std::make_unique<Form1Driver>();
    QVERIFY(driver_->exposed);
    auto* combo = driver_->form1.findChild<QComboBox*>("Combo1");
    const int index = combo->findText(QStringLiteral("Множество Мандельброта"));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void TestForm3::cleanup()
{
    driver_.reset();
}

Form3& TestForm3::Open()
{
    driver_->form1.findChild<QAction*>("mnuMandelbrotOptions")->trigger();
    Form3& dialog = driver_->form1.MandelbrotDialog();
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
    QVERIFY(!driver_->form1.isEnabled());
    Edit("txtz00m")->setText(zoom);
    ClickOk();
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].text, QStringLiteral("Insert count colors!"));
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Information);
    QCOMPARE(driver_->messages[0].title, QStringLiteral("Option's Mandelbrot"));
    QVERIFY(dialog.isVisible());
    QVERIFY(!driver_->form1.isEnabled());
}

void TestForm3::okWithABlankCountClosesAndDrawReportsZero()
{
    Form3& dialog = Open();
    Edit("txtCountColors")->setText(" ");
    ClickOk();
    QVERIFY(driver_->messages.empty());
    QVERIFY(!dialog.isVisible());
    QVERIFY(driver_->form1.isEnabled());
    QTest::mouseClick(driver_->form1.findChild<QPushButton*>("cmdDraw"), Qt::LeftButton);
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].text, QStringLiteral("Count Color = 0!"));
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
    QVERIFY(driver_->form1.isEnabled());
    QTRY_VERIFY(closed.isNull());
    QCOMPARE(Edit("txtCountColors")->text(), QString());
}

QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
