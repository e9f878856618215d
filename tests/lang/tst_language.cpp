/*
 * Tests the language command of the main window: which captions it writes in the main window and
 * its dialogs, which it leaves alone, and what it does to dialogs not yet created. Tests start
 * from a fresh main window, pick a language with Choose(), find a control with Window() and
 * Target() and read its text with CaptionOf(), whatever kind of control it is. The dialogs are
 * top-level windows, so they are found through the application rather than below form_. cleanup()
 * destroys the windows and fails the test if a message came in.
 */
#include "app/form1.h"
#include "lang/language.h"
#include "toolkit/messagebox.h"
#include "toolkit/startup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
// All four strings are UTF-8: one control name holds a Cyrillic letter, so names too are read with
// QString::fromUtf8(). Window and control together find the target; the other two are its exact
// texts, leading and trailing spaces included.
struct Expected {
    const char* window;
    const char* control;
    const char* english;
    const char* russian;
};

// What the user must read after each command, written out here on its own so that a
// slip in the program's table shows up as a difference.
const Expected kExpected[] = {
    {"Form1", "cmdClear", "_Clear", "Очистить"},
    {"Form1", "cmdDraw", "_Draw", "Рисовать"},
    {"Form1", "Command3", "_Exit", "Выход"},
    {"Form1", "Frame1", "Advice", "Совет"},
    {"Form1", "Label1", "Total z00m...", "Общее увеличение"},
    {"Form1", "Label3", "Logo...", "Логотип"},
    {"Form1", "lblAdvice1", "Go to Opti0ns -> Koh", "Опции -> Кох"},
    {"Form1", "lblAdvice2", "Select count colors", "Выберите количество цветов"},
    {"Form1", "lblAdvice3", "Select z00m or picture...", "Выберите увеличение или картинку"},
    {"Form1", "lblAdvice5", "Click to Label", "Кликните на метку"},
    {"Form1", "lblAdvice6", "Go to Opti0ns -> Hilbert", "Опции -> Гильберт"},
    {"Form1", "lblAdvice7", "Click in butt0n Draw", "Кликните на кнопку Рисовать"},
    {"Form1", "lblAdvi\u0441e4", "Click in butt0n Draw", " Кликните на кнопку Рисовать"},
    {"Form1", "lblSelect", "Select Picture", "Выберите рисунок"},
    {"Form1", "lblTime", "Time...", "Время..."},
    {"Form1", "mnuExit", "Exit", "Выход"},
    {"Form1", "mnuFile", "Fail", "Файл"},
    {"Form1", "mnuHelp", "Help", "Помощь"},
    {"Form1", "mnuHilbertOption", "Hilbert", "Гильберта"},
    {"Form1", "mnuKohOption", "Koh", "Коха"},
    {"Form1", "mnuLanguage", "Language", "Язык"},
    {"Form1", "mnuMandelbrotOptions", "Mandelbrot", "Мандельброта"},
    {"Form1", "mnuNew", "New", "Новый"},
    {"Form1", "mnuOption", "Opti0n", "Опции"},
    {"Form2", "BackgroundOptionKoha", "Background", "Фон"},
    {"Form2", "PictureOptionKoha", "Picture", "Цвет линий"},
    {"Form2", "KohaCmdCancel", "Cancel", "Отмена"},
    {"Form2", "KohaCmdOK", "OK", "Отлично"},
    {"Form2", "Label1", "Order curve Koh", "Порядок кривой Коха"},
    {"Form3", "lblCountColors", "Count Colors", "Количество цветов"},
    {"Form3", "Label1", "z00m...", "Увеличение..."},
    {"Form3", "cmdMandelbrotOK", "OK", "Отлично "},
    {"Form4", "BackgroundOptionHilbert", "Background", "Фон"},
    {"Form4", "PictureOptionHilbert", "Picture", "Цвет линий"},
    {"Form4", "HilbertCmdCancel", "Cancel", "Отмена"},
    {"Form4", "HilbertCmdOK", "OK", "Отлично"},
    {"Form4", "Label1", "Order curve Hilbert", "Порядок кривой Гильберта"},
};

// The caption as the control shows it, whatever its kind.
QString CaptionOf(const QObject* target)
{
    // qobject_cast gives null for a null pointer or another class, so each test falls through to
    // the next and the first matching kind answers.
    if (const auto* button = qobject_cast<const QAbstractButton*>(target))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(target))
        return label->text();
    if (const auto* frame = qobject_cast<const QGroupBox*>(target))
        return frame->title();
    // A QMenu is a window too, so it must be recognised before the window test further down, which
    // would give its window title.
    if (const auto* menu = qobject_cast<const QMenu*>(target))
        return menu->title();
    if (const auto* action = qobject_cast<const QAction*>(target))
        return action->text();
    if (const auto* box = qobject_cast<const QLineEdit*>(target))
        return box->text();
    if (const auto* list = qobject_cast<const QComboBox*>(target)) {
        // All items are joined into one text, so one comparison covers their number, wording and
        // order; items a and b give a|b.
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    // The dialogs and the main window end here; a child widget of a kind not listed is refused by
    // isWindow() and gets the placeholder.
    if (const auto* widget = qobject_cast<const QWidget*>(target); widget && widget->isWindow())
        return widget->windowTitle();
    return QStringLiteral("<no caption>");
}
}

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyCaption_data();
    void everyCaption();
    void checkMarks_data();
    void checkMarks();
    void untouchedCaptions_data();
    void untouchedCaptions();
    void switchCreatesMissingDialogsHidden();
    void unloadedKochDialogComesBackWithDesignCaptions();
    void switchChangesNoVisibilityOrEnabledState();

private:
    // The window the user sees under its design name: the main window or one of its
    // dialogs, which are top-level windows of their own.
    QWidget* Window(const QString& name) const;
    QObject* Target(const QString& window, const QString& control) const;
    void Choose(Language language);
    void PickFigure(const QString& figure);
    QAction* Action(const char* name) const { return form_->findChild<QAction*>(QLatin1String(name)); }

    std::unique_ptr<Form1> form_;
    QStringList messages_;
};

void TestLanguage::initTestCase()
{
    InitToolkit();
    // Set once for all tests; init() empties the list, so each test answers only for its own
    // messages.
    SetMessageHandler([this](const MessageRequest& request) { messages_ << request.text; });
}

void TestLanguage::init()
{
    messages_.clear();
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestLanguage::cleanup()
{
    form_.reset();
    // Objects waiting for deleteLater() would outlive the test without this, and Window() could
    // then find a dialog among them by name in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(messages_, QStringList());
}

QWidget* TestLanguage::Window(const QString& name) const
{
    if (name == QLatin1String("Form1"))
        return form_.get();
    // The list includes hidden windows, which the tests need: the switch creates dialogs without
    // showing them.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name)
            return window;
    return nullptr;
}

QObject* TestLanguage::Target(const QString& window, const QString& control) const
{
    QWidget* found = Window(window);
    // Null stands for a missing window as well as a missing control; tests that must tell them
    // apart check Window() first.
    return found ? found->findChild<QObject*>(control) : nullptr;
}

void TestLanguage::Choose(Language language)
{
    Action(language == Language::Russian ? "mnuRussian" : "mnuEnglish")->trigger();
}

void TestLanguage::PickFigure(const QString& figure)
{
    auto* combo = form_->findChild<QComboBox*>(QStringLiteral("Combo1"));
    const int index = combo->findText(figure);
    // findText() gives -1 when the figure is not in the list; leaving here keeps that from
    // clearing the selection.
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand.
    emit combo->activated(index);
}

void TestLanguage::everyCaption_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("caption");
    int number = 0;
    for (const Expected& row : kExpected) {
        ++number;
        // The number, two digits wide, shows the place in the table: the first entry becomes
        // "English 01 Form1.cmdClear" and "Russian 01 Form1.cmdClear".
        const QString name = QStringLiteral("%1 %2.%3").arg(number, 2, 10, QLatin1Char('0')).arg(row.window, row.control);
        QTest::newRow(qPrintable("English " + name))
            << row.window << QString::fromUtf8(row.control) << Language::English << QString::fromUtf8(row.english);
        QTest::newRow(qPrintable("Russian " + name))
            << row.window << QString::fromUtf8(row.control) << Language::Russian << QString::fromUtf8(row.russian);
    }
}

void TestLanguage::everyCaption()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(Language, language);
    QFETCH(QString, caption);

    // The other language first, so that each caption is one this command wrote.
    Choose(language == Language::Russian ? Language::English : Language::Russian);
    Choose(language);

    QVERIFY2(Window(window), qPrintable(window + " was not reached by the language command"));
    const QObject* target = Target(window, control);
    QVERIFY2(target, qPrintable(control + " not found in " + window));
    QCOMPARE(CaptionOf(target), caption);
}

void TestLanguage::checkMarks_data()
{
    QTest::addColumn<QList<Language>>("choices");
    QTest::addColumn<bool>("russianChecked");
    QTest::addColumn<bool>("englishChecked");
    QTest::newRow("at start") << QList<Language>{} << false << true;
    QTest::newRow("Russian") << QList<Language>{Language::Russian} << true << false;
    // Choosing the current language again must leave its mark on, not toggle it off.
    QTest::newRow("Russian twice") << QList<Language>{Language::Russian, Language::Russian} << true << false;
    QTest::newRow("English at start") << QList<Language>{Language::English} << false << true;
    QTest::newRow("Russian then English") << QList<Language>{Language::Russian, Language::English} << false << true;
}

void TestLanguage::checkMarks()
{
    QFETCH(QList<Language>, choices);
    QFETCH(bool, russianChecked);
    QFETCH(bool, englishChecked);
    for (Language language : choices)
        Choose(language);
    QCOMPARE(Action("mnuRussian")->isChecked(), russianChecked);
    QCOMPARE(Action("mnuEnglish")->isChecked(), englishChecked);
}

void TestLanguage::untouchedCaptions_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");  // empty: the window's title
    QTest::addColumn<QString>("caption");
    QTest::newRow("Form1 title") << "Form1" << "" << "Volutra's curves...";
    QTest::newRow("Form2 title") << "Form2" << "" << "Option's curve Koha";
    QTest::newRow("Form3 title") << "Form3" << "" << "Option's Mandelbrot";
    QTest::newRow("Form4 title") << "Form4" << "" << "Option's curve Hilbert";
    QTest::newRow("mnuRussian") << "Form1" << "mnuRussian" << "&Русский";
    QTest::newRow("mnuEnglish") << "Form1" << "mnuEnglish" << "&English";
    QTest::newRow("Form2 Frame1") << "Form2" << "Frame1" << "Change Color";
    QTest::newRow("Form4 Frame1") << "Form4" << "Frame1" << "Change Color";
    QTest::newRow("txt") << "Form1" << "txt" << "0 sec.";
    QTest::newRow("z00m") << "Form1" << "z00m" << "x0";
    QTest::newRow("Combo1 items") << "Form1" << "Combo1" << "Кривая Гильберта|Кривая Коха|Множество Мандельброта";
}

void TestLanguage::untouchedCaptions()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, caption);
    for (Language language : {Language::Russian, Language::English, Language::Russian}) {
        // Must come before the lookup: Form2 to Form4 do not exist until the first switch creates
        // them.
        Choose(language);
        QVERIFY2(Window(window), qPrintable(window + " was not reached by the language command"));
        const QObject* target = control.isEmpty() ? Window(window) : Target(window, control);
        QVERIFY(target);
        QCOMPARE(CaptionOf(target), caption);
    }
}

void TestLanguage::switchCreatesMissingDialogsHidden()
{
    // Holds only if the test before took its dialogs with it, as Window() searches the whole
    // application.
    for (const char* name : {"Form2", "Form3", "Form4"})
        QVERIFY2(!Window(name), name);

    Choose(Language::Russian);
    for (const char* name : {"Form2", "Form3", "Form4"}) {
        QVERIFY2(Window(name), name);
        QVERIFY2(!Window(name)->isVisible(), name);
    }
    QVERIFY(form_->isEnabled());

    // Opening the dialog later shows the instance the switch created, in Russian.
    const QPointer<QWidget> created = Window("Form2");
    // Of the three option items, the last test finds only the Koch one enabled after this choice,
    // so it comes before the trigger.
    PickFigure("Кривая Коха");
    Action("mnuKohOption")->trigger();
    QCOMPARE(Window("Form2"), created.data());
    // Visibility is asked of the instance noted before the opening, so a second Form2 shown in its
    // place would fail here.
    QVERIFY(created->isVisible());
    QCOMPARE(CaptionOf(Target("Form2", "KohaCmdOK")), QString("Отлично"));
}

void TestLanguage::unloadedKochDialogComesBackWithDesignCaptions()
{
    Choose(Language::Russian);
    PickFigure("Кривая Коха");
    Action("mnuKohOption")->trigger();
    const QPointer<QWidget> russian = Window("Form2");
    QVERIFY(russian && russian->isVisible());
    QCOMPARE(CaptionOf(Target("Form2", "Label1")), QString("Порядок кривой Коха"));
    // Guards the condition for the next step: the order field must be empty for Cancel to destroy
    // the dialog.
    QVERIFY(russian->findChild<QLineEdit*>(QStringLiteral("Text1"))->text().isEmpty());

    // Cancel with an empty order destroys the dialog.
    QTest::mouseClick(russian->findChild<QAbstractButton*>(QStringLiteral("KohaCmdCancel")), Qt::LeftButton);
    // Waiting matters for the lookup below: while the old dialog lives, Window() could still
    // return it instead of the new one.
    QTRY_VERIFY(russian.isNull());
    QVERIFY(form_->isEnabled());

    Action("mnuKohOption")->trigger();
    QWidget* reopened = Window("Form2");
    QVERIFY(reopened && reopened->isVisible());
    // The design text ends in Koha, while the English command writes "Order curve Koh", so this
    // line tells design captions from a switch to English.
    QCOMPARE(CaptionOf(Target("Form2", "Label1")), QString("Order curve Koha"));
    QCOMPARE(CaptionOf(Target("Form2", "BackgroundOptionKoha")), QString("Background"));
    QCOMPARE(CaptionOf(Target("Form2", "PictureOptionKoha")), QString("Picture"));
    QCOMPARE(CaptionOf(Target("Form2", "KohaCmdCancel")), QString("Cancel"));
    QCOMPARE(CaptionOf(Target("Form2", "KohaCmdOK")), QString("OK"));
    // The main window and the check mark stay Russian.
    QCOMPARE(CaptionOf(Target("Form1", "cmdDraw")), QString("Рисовать"));
    QVERIFY(Action("mnuRussian")->isChecked());
}

void TestLanguage::switchChangesNoVisibilityOrEnabledState()
{
    // The figure sets which advice label and option item are on; the language changes afterwards,
    // so the checks show that state unchanged.
    PickFigure("Кривая Коха");
    Choose(Language::Russian);
    auto* advice1 = form_->findChild<QLabel*>(QStringLiteral("lblAdvice1"));
    QVERIFY(advice1->isVisible());
    QCOMPARE(advice1->text(), QString("Опции -> Кох"));
    // One of these names has the Cyrillic letter U+0441 where the others have a Latin c. It takes
    // fromUtf8(), since Latin-1 would split that letter into two characters.
    for (const char* hidden : {"lblAdvice2", "lblAdvice3", "lblAdvi\u0441e4", "lblAdvice5", "lblAdvice6", "lblAdvice7"})
        QVERIFY2(form_->findChild<QLabel*>(QString::fromUtf8(hidden))->isHidden(), hidden);
    QVERIFY(Action("mnuKohOption")->isEnabled());
    QVERIFY(!Action("mnuHilbertOption")->isEnabled());
    QVERIFY(!Action("mnuMandelbrotOptions")->isEnabled());
}

// The class is declared in this source file, so the code moc makes for it has to be included here,
// after the class.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
