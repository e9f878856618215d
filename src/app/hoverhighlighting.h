#pragma once

#include <QObject>

class QMainWindow;

// Lights buttons, labels and the advice frame of the main window under the pointer,
// puts them back when the pointer moves over the bare background, and toggles the logo
// when "Logo..." is clicked.
class HoverHighlighting final : public QObject {
    Q_OBJECT

public:
    explicit HoverHighlighting(QMainWindow* form1);
};
