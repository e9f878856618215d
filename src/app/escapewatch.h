#pragma once

#include <QObject>

#include <atomic>
#include <memory>

class QWidget;

// Lets the Esc key stop a render of the Mandelbrot set. A render leaves user input
// waiting, to be handled after it in its order; on X11 that input waits in the queue of
// the X connection, and an Esc press would wait with it. While armed, the watch holds a
// passive grab of the Esc key on the main window over an X connection of its own, whose
// socket the render's event processing reads: an Esc press in the window goes to the
// watch alone, and every other key and click keeps its place in the queue. Where the
// window system hands key presses to the program during a render anyway, an
// application event filter takes the Esc press instead.
class EscapeWatch final : public QObject {
    Q_OBJECT

public:
    EscapeWatch(QWidget* window, std::atomic<bool>& cancel);
    ~EscapeWatch() override;

    // From now on Esc sets cancel, until Disarm.
    void Arm();
    void Disarm();

protected:
    // QObject
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class XGrab;

    QWidget* window_;
    std::atomic<bool>& cancel_;
    std::unique_ptr<XGrab> grab_;  // on X11, opened at the first Arm
    bool triedGrab_ = false;
    bool armed_ = false;
};
