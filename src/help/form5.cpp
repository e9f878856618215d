#include "help/form5.h"

Form5::Form5(DialogHost& host)
    : QWidget(nullptr, Qt::Window), host_(host)
{
}
