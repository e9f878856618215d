#pragma once

#include <QWidget>

#include <memory>

class DialogHost;

namespace Ui {
class Form3;
}

// The Mandelbrot options dialog: the zoom factor and the colour count, kept only as
// the texts of its two boxes, which the main window reads when it needs them.
class Form3 final : public QWidget {
    Q_OBJECT

public:
    explicit Form3(DialogHost& host);
    ~Form3() override;

    QString ZoomText() const;
    QString CountColorsText() const;
    // A render disables the colour count while it runs.
    void SetCountColorsEnabled(bool enabled);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdMandelbrotOKClick();

    std::unique_ptr<Ui::Form3> ui_;
    DialogHost& host_;
};
