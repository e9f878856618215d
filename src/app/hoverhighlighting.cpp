#include "app/hoverhighlighting.h"

#include <QMainWindow>

HoverHighlighting::HoverHighlighting(QMainWindow* form1)
    : QObject(form1)
{
}
