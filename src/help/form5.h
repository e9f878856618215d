#pragma once

#include <QWidget>

class DialogHost;

// The Help window: created each time it is opened, destroyed when it closes.
class Form5 final : public QWidget {
    Q_OBJECT

public:
    explicit Form5(DialogHost& host);

private:
    DialogHost& host_;
};
