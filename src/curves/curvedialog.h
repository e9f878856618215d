#pragma once

#include <QWidget>

class DialogHost;
class QLineEdit;
class QPushButton;

// What the Koch and Hilbert options dialogs share: an order box, two colour buttons,
// OK and Cancel. Only the check that OK makes differs.
class CurveDialog : public QWidget {
    Q_OBJECT

public:
    QString OrderText() const;

protected:
    explicit CurveDialog(DialogHost& host);
    // Wires the controls of the subclass's design; call once from its constructor.
    void Connect(QLineEdit* order, QPushButton* background, QPushButton* picture, QPushButton* ok, QPushButton* cancel);
    // OK's own check of the order; false keeps the dialog open.
    virtual bool AcceptOrder() = 0;

    void closeEvent(QCloseEvent* event) override;

    QLineEdit* orderBox_ = nullptr;
    DialogHost& host_;

private:
    void OkClick();
    void CancelClick();
};
