#include "app/form1.h"
#include "toolkit/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    InitToolkit();
    Form1 form1;
    form1.show();
    return application.exec();
}
