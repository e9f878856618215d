#include "form1driver.h"

#include "toolkit/startup.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
constexpr Colour kStartBackground = 0x00FCEDDC;
constexpr Colour kBlack = 0x00000000;
constexpr Colour kChosenBackground = 0x00123456;
constexpr Colour kChosenLines = 0x000000FF;
constexpr Colour kMarkColour = 0x0000FF00;
constexpr int kMarkX = 640;
constexpr int kMarkY = 690;

// The names a dialog's controls have in its design.
struct DialogNames {
    QString figure;
    QString menuItem;
    QString ok;
    QString cancel;
    QString background;
    QString picture;
};

const DialogNames kKoch = {QStringLiteral("Кривая Коха"),     QStringLiteral("mnuKohOption"),
                           QStringLiteral("KohaCmdOK"),       QStringLiteral("KohaCmdCancel"),
                           QStringLiteral("BackgroundOptionKoha"), QStringLiteral("PictureOptionKoha")};
const DialogNames kHilbert = {QStringLiteral("Кривая Гильберта"),  QStringLiteral("mnuHilbertOption"),
                              QStringLiteral("HilbertCmdOK"),      QStringLiteral("HilbertCmdCancel"),
                              QStringLiteral("BackgroundOptionHilbert"), QStringLiteral("PictureOptionHilbert")};

const DialogNames& Names(const QString& dialog) { return dialog == QLatin1String("koch") ? kKoch : kHilbert; }
}

class TstCurveDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void kochOkWithEmptyOrder();
    void kochOkAcceptsAnyText_data();
    void kochOkAcceptsAnyText();
    void hilbertOkChecksTheRange_data();
    void hilbertOkChecksTheRange();

    void cancelWithAnOrder_data();
    void cancelWithAnOrder();
    void cancelWithAnEmptyOrder_data();
    void cancelWithAnEmptyOrder();
    void closeFromTheTitleBar_data();
    void closeFromTheTitleBar();

    void colourButtons_data();
    void colourButtons();
    void cancelledColourChooserChangesNothing_data();
    void cancelledColourChooserChangesNothing();

private:
    // Picks the figure and opens its dialog from the options menu.
    QWidget* Open(const DialogNames& names)
    {
        if (!driver_->PickFigure(names.figure))
            return nullptr;
        return driver_->OpenDialog(names.menuItem);
    }
    // Chooses both canvas colours through the dialog, then marks the canvas.
    bool ChooseColoursAndMark(QWidget* dialog, const DialogNames& names)
    {
        driver_->chooserAnswer = kChosenBackground;
        if (!Form1Driver::Click(dialog, names.background))
            return false;
        driver_->chooserAnswer = kChosenLines;
        if (!Form1Driver::Click(dialog, names.picture))
            return false;
        driver_->Canvas().PSet(kMarkX, kMarkY, kMarkColour);
        return driver_->Canvas().BackColor() == kChosenBackground && driver_->Canvas().ForeColor() == kChosenLines;
    }
    bool Marked() const { return FromArgb(driver_->Canvas().Image().pixel(kMarkX, kMarkY)) == kMarkColour; }
    void AddDialogColumn()
    {
        QTest::addColumn<QString>("dialog");
    }

    std::unique_ptr<Form1Driver> driver_;
};

void TstCurveDialogs::initTestCase()
{
    InitToolkit();
}

void TstCurveDialogs::init()
{
    driver_ = std::make_unique<Form1Driver>();
    QVERIFY(driver_->exposed);
}

void TstCurveDialogs::cleanup()
{
    driver_.reset();
}

void TstCurveDialogs::kochOkWithEmptyOrder()
{
    QWidget* dialog = Open(kKoch);
    QVERIFY(dialog);
    QLineEdit* order = Form1Driver::OrderBox(dialog);
    QTRY_COMPARE(dialog->focusWidget(), order);

    auto* ok = dialog->findChild<QPushButton*>(kKoch.ok);
    ok->setFocus();
    QVERIFY(Form1Driver::Click(dialog, kKoch.ok));
    QCOMPARE(driver_->messages.size(), std::size_t{1});
    QCOMPARE(driver_->messages[0].text, QStringLiteral("Level = 0!"));
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Error);
    QCOMPARE(driver_->messages[0].title, QStringLiteral("Option's curve Koha"));
    QVERIFY(dialog->isVisible());
    QVERIFY(!driver_->form1.isEnabled());
    QCOMPARE(dialog->focusWidget(), order);
}

void TstCurveDialogs::kochOkAcceptsAnyText_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("whole") << "4";
    QTest::newRow("letters only") << "abc";
    QTest::newRow("zero") << "0";
    QTest::newRow("fraction") << "2.5";
    QTest::newRow("negative") << "-3";
    QTest::newRow("blank") << " ";
}

void TstCurveDialogs::kochOkAcceptsAnyText()
{
    QFETCH(QString, order);
    QWidget* dialog = Open(kKoch);
    QVERIFY(dialog);
    Form1Driver::TypeOrder(dialog, order);
    QVERIFY(Form1Driver::Click(dialog, kKoch.ok));
    QVERIFY(driver_->messages.empty());
    QVERIFY(!dialog->isVisible());
    QVERIFY(driver_->form1.isEnabled());

    QCOMPARE(driver_->OpenDialog(kKoch.menuItem), dialog);
    QCOMPARE(Form1Driver::OrderBox(dialog)->text(), order);
}

void TstCurveDialogs::hilbertOkChecksTheRange_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters only") << "abc" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("just below one") << "0.9" << false;
    QTest::newRow("nine") << "9" << false;
    QTest::newRow("just above eight") << "8.5" << false;
    QTest::newRow("negative") << "-2" << false;
    QTest::newRow("beyond 16 bits") << "40000" << false;
    QTest::newRow("beyond doubles") << "1e309" << false;
    QTest::newRow("one") << "1" << true;
    QTest::newRow("eight") << "8" << true;
    QTest::newRow("fraction") << "1.2" << true;
    QTest::newRow("digit then letters") << "5abc" << true;
    QTest::newRow("exponent") << "0.8e1" << true;
}

void TstCurveDialogs::hilbertOkChecksTheRange()
{
    QFETCH(QString, order);
    QFETCH(bool, accepted);
    QWidget* dialog = Open(kHilbert);
    QVERIFY(dialog);
    Form1Driver::TypeOrder(dialog, order);
    const Colour back = driver_->Canvas().BackColor();
    QVERIFY(Form1Driver::Click(dialog, kHilbert.ok));

    if (accepted) {
        QVERIFY(driver_->messages.empty());
        QVERIFY(!dialog->isVisible());
        QVERIFY(driver_->form1.isEnabled());
    } else {
        QCOMPARE(driver_->messages.size(), std::size_t{1});
        QCOMPARE(driver_->messages[0].text, QStringLiteral("Order 1 to 8!"));
        QCOMPARE(driver_->messages[0].icon, MessageIcon::Information);
        QCOMPARE(driver_->messages[0].title, QStringLiteral("Option's curve Hilbert..."));
        QVERIFY(dialog->isVisible());
        QVERIFY(!driver_->form1.isEnabled());
    }
    QCOMPARE(Form1Driver::OrderBox(dialog)->text(), order);
    QCOMPARE(driver_->Canvas().BackColor(), back);
}

void TstCurveDialogs::cancelWithAnOrder_data()
{
    AddDialogColumn();
    QTest::addColumn<QString>("order");
    QTest::newRow("koch") << "koch" << "3";
    QTest::newRow("hilbert, out of range") << "hilbert" << "9";
}

void TstCurveDialogs::cancelWithAnOrder()
{
    QFETCH(QString, dialog);
    QFETCH(QString, order);
    const DialogNames& names = Names(dialog);
    QPointer<QWidget> window = Open(names);
    QVERIFY(window);
    QVERIFY(ChooseColoursAndMark(window, names));
    Form1Driver::TypeOrder(window, order);

    QVERIFY(Form1Driver::Click(window, names.cancel));
    QVERIFY(driver_->messages.empty());
    QCOMPARE(driver_->Canvas().BackColor(), kStartBackground);
    QCOMPARE(driver_->Canvas().ForeColor(), kBlack);
    QCOMPARE(driver_->PixelsOtherThan(kStartBackground), 0);
    QVERIFY(driver_->form1.isEnabled());
    QVERIFY(!window->isVisible());

    // Only hidden: the same dialog comes back with the order, and Draw uses it.
    QCoreApplication::processEvents();
    QVERIFY(window);
    QVERIFY(driver_->Draw());
    QVERIFY(driver_->messages.empty());
    if (dialog == QLatin1String("koch"))
        QCOMPARE(driver_->form1.State().kochLevel, order.toDouble());
    else
        QCOMPARE(int(driver_->form1.State().hilbertOrder), order.toInt());
    QCOMPARE(driver_->OpenDialog(names.menuItem), window.data());
    QCOMPARE(Form1Driver::OrderBox(window)->text(), order);
}

void TstCurveDialogs::cancelWithAnEmptyOrder_data()
{
    AddDialogColumn();
    QTest::newRow("koch") << "koch";
    QTest::newRow("hilbert") << "hilbert";
}

void TstCurveDialogs::cancelWithAnEmptyOrder()
{
    QFETCH(QString, dialog);
    const DialogNames& names = Names(dialog);
    QPointer<QWidget> window = Open(names);
    QVERIFY(window);
    QVERIFY(ChooseColoursAndMark(window, names));
    Form1Driver::TypeOrder(window, QStringLiteral("5"));
    Form1Driver::TypeOrder(window, QString());

    QVERIFY(Form1Driver::Click(window, names.cancel));
    QVERIFY(driver_->messages.empty());
    QCOMPARE(driver_->Canvas().BackColor(), kChosenBackground);
    QCOMPARE(driver_->Canvas().ForeColor(), kChosenLines);
    QVERIFY(Marked());
    QVERIFY(driver_->form1.isEnabled());
    QTRY_VERIFY(window.isNull());

    QWidget* fresh = driver_->OpenDialog(names.menuItem);
    QVERIFY(fresh);
    QCOMPARE(Form1Driver::OrderBox(fresh)->text(), QString());
}

void TstCurveDialogs::closeFromTheTitleBar_data()
{
    AddDialogColumn();
    QTest::addColumn<QString>("order");
    QTest::newRow("koch, empty") << "koch" << "";
    QTest::newRow("koch, with an order") << "koch" << "3";
    QTest::newRow("hilbert, empty") << "hilbert" << "";
    QTest::newRow("hilbert, with an order") << "hilbert" << "3";
}

// The dialog is unloaded, and the main window must never stay disabled behind it.
void TstCurveDialogs::closeFromTheTitleBar()
{
    QFETCH(QString, dialog);
    QFETCH(QString, order);
    const DialogNames& names = Names(dialog);
    QPointer<QWidget> window = Open(names);
    QVERIFY(window);
    QVERIFY(!driver_->form1.isEnabled());
    Form1Driver::TypeOrder(window, order);

    QVERIFY(window->close());
    QVERIFY(driver_->form1.isEnabled());
    QTRY_VERIFY(window.isNull());

    // The main window works again, and the order was unloaded with the dialog.
    QVERIFY(driver_->Draw());
    QCOMPARE(driver_->messages.size(), std::size_t{1});
    QCOMPARE(driver_->messages[0].text, QStringLiteral("Level = 0!"));
    QWidget* fresh = driver_->OpenDialog(names.menuItem);
    QVERIFY(fresh);
    QCOMPARE(Form1Driver::OrderBox(fresh)->text(), QString());
}

void TstCurveDialogs::colourButtons_data()
{
    AddDialogColumn();
    QTest::addColumn<bool>("background");
    QTest::newRow("koch, background") << "koch" << true;
    QTest::newRow("koch, picture") << "koch" << false;
    QTest::newRow("hilbert, background") << "hilbert" << true;
    QTest::newRow("hilbert, picture") << "hilbert" << false;
}

void TstCurveDialogs::colourButtons()
{
    QFETCH(QString, dialog);
    QFETCH(bool, background);
    const DialogNames& names = Names(dialog);
    QWidget* window = Open(names);
    QVERIFY(window);
    const QString button = background ? names.background : names.picture;
    driver_->Canvas().PSet(kMarkX, kMarkY, kMarkColour);

    driver_->chooserAnswer = 0x00336699;
    QVERIFY(Form1Driver::Click(window, button));
    if (background) {
        QCOMPARE(driver_->Canvas().BackColor(), Colour{0x00336699});
        QCOMPARE(driver_->Canvas().ForeColor(), kBlack);
        QCOMPARE(driver_->PixelsOtherThan(0x00336699), 0);
    } else {
        QCOMPARE(driver_->Canvas().ForeColor(), Colour{0x00336699});
        QCOMPARE(driver_->Canvas().BackColor(), kStartBackground);
        QVERIFY(Marked());
    }
    QVERIFY(window->isVisible());
    QVERIFY(!driver_->form1.isEnabled());

    // The chooser always opens at the start background, never at the last colour.
    driver_->chooserAnswer = 0x00445566;
    QVERIFY(Form1Driver::Click(window, button));
    QCOMPARE(background ? driver_->Canvas().BackColor() : driver_->Canvas().ForeColor(), Colour{0x00445566});
    QCOMPARE(driver_->chooserPresets, (std::vector<Colour>{kStartBackground, kStartBackground}));
    QVERIFY(driver_->messages.empty());
}

void TstCurveDialogs::cancelledColourChooserChangesNothing_data()
{
    colourButtons_data();
}

void TstCurveDialogs::cancelledColourChooserChangesNothing()
{
    QFETCH(QString, dialog);
    QFETCH(bool, background);
    const DialogNames& names = Names(dialog);
    QWidget* window = Open(names);
    QVERIFY(window);
    QVERIFY(ChooseColoursAndMark(window, names));

    driver_->chooserAnswer.reset();
    QVERIFY(Form1Driver::Click(window, background ? names.background : names.picture));
    QCOMPARE(driver_->chooserPresets.size(), std::size_t{3});
    QCOMPARE(driver_->Canvas().BackColor(), kChosenBackground);
    QCOMPARE(driver_->Canvas().ForeColor(), kChosenLines);
    QVERIFY(Marked());
    QVERIFY(driver_->messages.empty());
    QVERIFY(window->isVisible());
}

QTEST_MAIN(TstCurveDialogs)
#include "tst_curvedialogs.moc"
