#pragma once

#include "app/form1.h"
#include "mandelbrot/session.h"
#include "waitidle.h"
#include "curves/form2.h"
#include "curves/form4.h"
#include "mandelbrot/form3.h"
#include "toolkit/colourchooser.h"
#include "toolkit/messagebox.h"
#include "toolkit/picturebox.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The main window on screen, driven as a user drives it: the figure list by keyboard,
// menu items, buttons clicked, orders typed. It answers every message box and colour
// chooser and question instead of the user and keeps what they were asked.
class Form1Driver {
public:
    static constexpr Colour kStartBackground = 0x00FCEDDC;

    Form1Driver()
    {
        SetMessageHandler([this](const MessageRequest& request) { messages.push_back(request); });
        SetQuestionHandler([this](const QuestionRequest& request) {
            questions.push_back(request);
            return questionAnswer;
        });
        SetColourChooserHandler([this](Colour preset) {
            chooserPresets.push_back(preset);
            return chooserAnswer;
        });
        form1.show();
        exposed = QTest::qWaitForWindowExposed(&form1);
    }
    ~Form1Driver()
    {
        SetMessageHandler({});
        SetQuestionHandler({});
        SetColourChooserHandler({});
    }
    Form1Driver(const Form1Driver&) = delete;
    Form1Driver& operator=(const Form1Driver&) = delete;

    Form1 form1;
    bool exposed = false;
    std::vector<MessageRequest> messages;
    std::vector<QuestionRequest> questions;
    // The answer to every question ("Replace it?"): true is Yes.
    bool questionAnswer = true;
    std::vector<Colour> chooserPresets;
    // The colour the user picks in the chooser; nothing means Cancel.
    std::optional<Colour> chooserAnswer;

    template <typename T>
    T* Find(const QString& name) const { return form1.findChild<T*>(name); }
    QAction* Action(const QString& name) const { return Find<QAction>(name); }
    QLabel* Label(const QString& name) const { return Find<QLabel>(name); }
    QComboBox* Combo() const { return Find<QComboBox>(QStringLiteral("Combo1")); }
    ImageCanvas& Canvas() const { return Find<PictureBox>(QStringLiteral("Picture1"))->Canvas(); }
    QImage Picture() const { return Canvas().Image().copy(); }

    // Moves the selection of the figure list onto the figure with the arrow keys, as a
    // user does; a figure already selected is left and picked again.
    bool PickFigure(const QString& figure)
    {
        QComboBox* combo = Combo();
        const int target = combo->findText(figure);
        if (target < 0)
            return false;
        if (combo->currentIndex() == target)
            QTest::keyClick(combo, target > 0 ? Qt::Key_Up : Qt::Key_Down);
        for (int i = 0; i < combo->count() && combo->currentIndex() < target; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        for (int i = 0; i < combo->count() && combo->currentIndex() > target; ++i)
            QTest::keyClick(combo, Qt::Key_Up);
        return combo->currentIndex() == target;
    }

    static bool Click(QWidget* window, const QString& button)
    {
        auto* found = window->findChild<QPushButton*>(button);
        if (!found)
            return false;
        QTest::mouseClick(found, Qt::LeftButton);
        return true;
    }
    // Presses Draw and waits for what it started to end.
    bool Draw() { return Click(&form1, QStringLiteral("cmdDraw")) && Settle(); }

    // Waits until no render runs and the input held during it has taken effect.
    bool Settle(int timeoutMs = 120000) { return WaitIdle(form1, timeoutMs); }
    // A location of that scale, centre and count, in the designed colours.
    static Location Place(std::string scale, std::string centreRe, std::string centreIm, std::int32_t count)
    {
        Location place;
        place.scale = std::move(scale);
        place.centreRe = std::move(centreRe);
        place.centreIm = std::move(centreIm);
        place.count = count;
        return place;
    }
    // Goes to the location as Open location does and waits for its picture.
    bool GoTo(const Location& place) { return !form1.Mandelbrot().GoTo(place) && Settle(); }
    // Picks the Mandelbrot set, types the count into its dialog and draws.
    bool DrawMandelbrot(const QString& count)
    {
        if (!PickFigure(QStringLiteral("Множество Мандельброта")))
            return false;
        form1.MandelbrotDialog().findChild<QLineEdit*>(QStringLiteral("txtCountColors"))->setText(count);
        return Draw();
    }
    // Triggers the menu command of that object name and waits for what it started.
    bool Trigger(const QString& name)
    {
        QAction* action = Action(name);
        if (!action)
            return false;
        action->trigger();
        return Settle();
    }
    const MandelbrotSession& Session() const { return form1.Mandelbrot(); }
    const MandelbrotView& View() const { return form1.Mandelbrot().View().view; }

    static QLineEdit* OrderBox(QWidget* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("Text1")); }
    // Replaces the text of the order box by typing.
    static void TypeOrder(QWidget* dialog, const QString& text)
    {
        QLineEdit* box = OrderBox(dialog);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    // Opens the dialog from its menu item ("mnuKohOption" or "mnuHilbertOption"); the
    // dialog, or null when the item could not be used.
    QWidget* OpenDialog(const QString& menuItem)
    {
        QAction* action = Action(menuItem);
        if (!action || !action->isEnabled())
            return nullptr;
        action->trigger();
        QWidget* dialog = menuItem == QLatin1String("mnuKohOption") ? static_cast<QWidget*>(&form1.KochDialog())
                                                                     : static_cast<QWidget*>(&form1.HilbertDialog());
        return dialog->isVisible() ? dialog : nullptr;
    }

    // Opens the dialog, types the order and presses the button (OK or Cancel).
    bool EnterOrder(const QString& menuItem, const QString& text, const QString& button)
    {
        QWidget* dialog = OpenDialog(menuItem);
        if (!dialog)
            return false;
        TypeOrder(dialog, text);
        return Click(dialog, button);
    }

    // Pixels of the drawing that differ from the colour.
    int PixelsOtherThan(Colour colour) const
    {
        const QImage& image = Canvas().Image();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += FromArgb(image.pixel(x, y)) != colour;
        return count;
    }
};
