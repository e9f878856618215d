#pragma once

#include "app/mainwindowstate.h"
#include "toolkit/dialoghost.h"

#include <QMainWindow>
#include <QPointer>

#include <atomic>

#include <memory>

class Form2;
class Form3;
class Form4;
class Form5;
class QProgressBar;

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
    // The palette's last entry.
    static constexpr std::int32_t kMaxColourCount = 10'000'000;

    Form1();
    ~Form1() override;

    const MainWindowState& State() const { return state_; }

    // The single instances of the dialogs, created hidden on first use.
    Form2& KochDialog();
    Form3& MandelbrotDialog();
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
    void DrawMandelbrotBranch();
    void RenderMandelbrot();
    void Picture1MouseDown(int button, float x, float y);
    void ClearCanvas();
    void ExitProgram();
    void OpenDialog(QWidget& dialog);
    void OpenHelp();
    QWidget* WindowByName(const QString& name);

    std::unique_ptr<Ui::Form1> ui_;
    MainWindowState state_;
    QProgressBar* renderProgress_ = nullptr;
    bool rendering_ = false;
    // Set when the program ends during a render, which then stops early.
    std::atomic<bool> cancelRender_{false};
    QPointer<Form2> form2_;
    QPointer<Form3> form3_;
    QPointer<Form4> form4_;
    QPointer<Form5> form5_;
};
