#include "app/commandline.h"
#include "app/form1.h"
#include "toolkit/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv))
        return *answered;
    QApplication application(argc, argv);
    if (const std::optional<int> refused = RefuseOtherArguments(QApplication::arguments()))
        return *refused;
    QGuiApplication::setDesktopFileName(QStringLiteral("org.volutra.Curves"));
    InitToolkit();
    Form1 form1;
    form1.show();
    return application.exec();
}
