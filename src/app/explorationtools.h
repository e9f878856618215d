#pragma once

#include "drawing/lsystem.h"
#include "lang/language.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class Form1;
class JuliaPane;
class LSystemDialog;
class MandelbrotSession;
class OrbitOverlay;
class PictureBox;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class ShownPicture;

// The main window's tools for learning beyond the designed figures: L-system curves from
// the rule editor, the choice of formula, the Julia pane that follows the pointer, the Julia
// set of the last clicked point, and the orbit under the pointer while Shift is held. Their
// commands sit at the end of the options menu; the designed items stay as they are.
class ExplorationTools final : public QObject {
    Q_OBJECT

public:
    using CommandRunner = std::function<void(std::function<void()>)>;

    ExplorationTools(Form1& window, QMenu& optionMenu, PictureBox& picture, ShownPicture& shown,
                     MandelbrotSession& session, CommandRunner command);
    ~ExplorationTools() override;

    void SetLanguage(Language language);

    LSystemDialog& LSystemEditor();
    JuliaPane& Pane() { return *pane_; }
    // Draws the curve on the canvas as the Koch and Hilbert branches do theirs.
    void DrawCurve(const LSystem& system, const QString& name);
    // Renders the formula with the typed colour count; it stays the formula of later Draws.
    void DrawFormula(int index);
    int FormulaCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PointerMoved(QPointF canvasPosition);
    void ShowOrbit();
    void HideOrbit();
    void Retranslate();
    void FitWindowToPane();
    void PlaceBeside(QWidget& window, int below);

    Form1& window_;
    PictureBox& picture_;
    ShownPicture& shown_;
    MandelbrotSession& session_;
    CommandRunner command_;
    Language language_ = Language::English;

    QAction* lsystemAction_;
    QMenu* formulaMenu_;
    QActionGroup* formulaGroup_;
    std::vector<QAction*> formulaActions_;
    QAction* paneAction_;
    QPointer<LSystemDialog> editor_;
    JuliaPane* pane_;
    OrbitOverlay* overlay_;
    QLabel* orbitStatus_;  // in the status bar while an orbit is drawn
    std::optional<QPointF> pointer_;
    bool orbitShown_ = false;
    QSize undockedSize_;
};
