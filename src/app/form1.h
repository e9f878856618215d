#pragma once

#include "app/mainwindowstate.h"
#include "toolkit/dialoghost.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class Form2;
class Form4;
class Form5;

namespace Ui {
class Form1;
}

// The main window: the canvas, the figure list, the Draw, Clear and Exit commands and
// the menus that open the options dialogs.
class Form1 final : public QMainWindow, public DialogHost {
    Q_OBJECT

public:
    // Koch and Hilbert orders above these would draw millions of lines far below a pixel.
    static constexpr int kMaxKochOrder = 12;
    static constexpr int kMaxHilbertOrder = 11;

    Form1();
    ~Form1() override;

    const MainWindowState& State() const { return state_; }

    // The single instances of the dialogs, created hidden on first use.
    Form2& KochDialog();
    Form4& HilbertDialog();
    // The Help window while it is open.
    Form5* HelpWindow() const;

    void HideAdvice();

    // DialogHost
    void ReturnToMainWindow() override;
    void UnloadDialog(QWidget* dialog) override;
    CanvasOps& Canvas() override;
    QWidget* MainWindow() override { return this; }
    std::optional<double> ReadTypedNumber(const QString& text) const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Load();
    void Combo1Click();
    void cmdDrawClick();
    void DrawKochBranch();
    void DrawHilbertBranch();
    void ClearCanvas();
    void ExitProgram();
    void OpenDialog(QWidget& dialog);
    void OpenHelp();
    QWidget* WindowByName(const QString& name);

    std::unique_ptr<Ui::Form1> ui_;
    MainWindowState state_;
    QPointer<Form2> form2_;
    QPointer<Form4> form4_;
    QPointer<Form5> form5_;
};
