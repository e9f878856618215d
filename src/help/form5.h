#pragma once

#include <QWidget>

#include <memory>

class DialogHost;

namespace Ui {
class Form5;
}

// The Help window: created each time it is opened, destroyed when it closes.
class Form5 final : public QWidget {
    Q_OBJECT

public:
    explicit Form5(DialogHost& host);
    ~Form5() override;

protected:
    // QWidget: the window's own moves are those over its bare background.
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // QObject: the moves over the address.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Command1Click();

    std::unique_ptr<Ui::Form5> ui_;
    DialogHost& host_;
};
