#pragma once

#include <QObject>
#include <QPoint>

#include <vector>

class QLabel;
class QMainWindow;
class QWidget;

// Lights buttons, labels and the advice frame of the main window under the pointer,
// puts them back when the pointer moves over the bare background, and toggles the logo
// when "Logo..." is clicked. Nothing reacts to the pointer leaving a control, and
// nothing reacts while the main window is disabled.
class HoverHighlighting final : public QObject {
    Q_OBJECT

public:
    explicit HoverHighlighting(QMainWindow* form1);

protected:
    // QObject
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MouseMove(QWidget* widget, QPoint position);
    void ResetAll();
    void Label3Click();

    QWidget* background_ = nullptr;
    std::vector<QWidget*> buttons_;  // cmdDraw, cmdClear, Command3
    std::vector<QWidget*> labels_;   // Label1, lblTime, Label3
    QWidget* frame1_ = nullptr;
    QWidget* label3_ = nullptr;
    QWidget* lblAdvice5_ = nullptr;
    QWidget* image1_ = nullptr;
    bool label3Pressed_ = false;
};
