#pragma once

#include "app/mainwindowstate.h"
#include "app/savedestination.h"
#include "lang/extracaptions.h"
#include "lang/language.h"
#include "mandelbrot/session.h"
#include "toolkit/dialoghost.h"
#include "toolkit/shownpicture.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QTranslator>

#include <functional>
#include <memory>
#include <optional>

class Form2;
class ExploreCommands;
class Form3;
class Form4;
class Form5;
class ExplorationTools;
class InputPolicy;
class LargeExports;
class QProgressBar;

namespace Ui {
class Form1;
}

// The main window: the canvas, the figure list, the Draw, Clear and Exit commands, the
// menus that open the options dialogs, the language and saving. The Mandelbrot picture,
// its view and its readouts belong to a MandelbrotSession.
class Form1 final : public QMainWindow, public DialogHost {
    Q_OBJECT

public:
    // Koch and Hilbert orders above these would draw millions of lines far below a pixel.
    static constexpr int kMaxKochOrder = 12;
    static constexpr int kMaxHilbertOrder = 11;
    static constexpr std::int32_t kMaxColourCount = MandelbrotSession::kMaxColourCount;

    Form1();
    ~Form1() override;

    const MainWindowState& State() const { return state_; }
    MandelbrotSession& Mandelbrot() { return *session_; }
    const MandelbrotSession& Mandelbrot() const { return *session_; }
    // No render or export runs and no input waits for one.
    bool Idle() const;

    // The single instances of the dialogs, created hidden on first use.
    Form2& KochDialog();
    Form3& MandelbrotDialog();
    Form4& HilbertDialog();
    // The Help window while it is open.
    Form5* HelpWindow() const;
    // L-system curves, formulas, the Julia pane and orbits.
    ExplorationTools& Tools() { return *tools_; }

    void HideAdvice();
    // The figure list on the Mandelbrot set, as when it is picked there, for a Mandelbrot
    // picture drawn by another command than Draw.
    void ShowMandelbrotFigure();
    // Opens a location file or a PNG that carries a location, as File > Open location does.
    void OpenLocation(const QString& path);

    // DialogHost
    void ReturnToMainWindow() override;
    void UnloadDialog(QWidget* dialog) override;
    CanvasOps& Canvas() override;
    std::optional<double> ReadTypedNumber(const QString& text) const override;

protected:
    // QWidget
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // QObject
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void ConnectCommands();
    void AddStatusBar();
    // Runs the command now, or after the render that runs and the input held before it.
    void Command(std::function<void()> command);
    void Combo1Click();
    void cmdDrawClick();
    void DrawKochBranch();
    void DrawHilbertBranch();
    void Picture1MouseDown(int button, float x, float y);
    void ClearCanvas();
    void ExitProgram();
    void OpenDialog(QWidget& dialog);
    void OpenHelp();
    QWidget* WindowByName(const QString& name);
    void SetLanguage(Language language);
    void RenderingChanged(bool rendering);
    void RenderEnded(RenderCause cause);
    void UpdateViewCommands();
    // Back and Forward for the mouse's back and forward buttons; false for other buttons.
    bool GoByMouseButton(Qt::MouseButton button);

    // Saving the canvas and exporting the Mandelbrot view (form1saving.cpp).
    QString Text(ExtraText text) const;
    QString StartDirectory() const;
    void SavePicture();
    void ExportMandelbrot(int density);
    void WriteExport(const QImage& picture, const QString& path);
    QImage WithLocation(const QImage& picture, ShownPicture::Kind kind) const;

    std::unique_ptr<Ui::Form1> ui_;
    MainWindowState state_;
    Language language_ = Language::English;
    std::unique_ptr<QTranslator> qtTranslator_;
    QPointer<Form2> form2_;
    QPointer<Form3> form3_;
    QPointer<Form4> form4_;
    QPointer<Form5> form5_;

    ShownPicture shown_;
    std::unique_ptr<MandelbrotSession> session_;
    InputPolicy* inputPolicy_ = nullptr;
    ExplorationTools* tools_ = nullptr;
    ExploreCommands* explore_ = nullptr;
    LargeExports* largeExports_ = nullptr;
    QProgressBar* renderProgress_ = nullptr;
    // Where the last picture was saved during this run.
    QString saveDirectory_;
    // The export being rendered: where its picture goes once it is computed.
    struct PendingExport {
        Destination destination;
        FileRequest request;
        QSize points;
    };
    std::optional<PendingExport> pendingExport_;
};
