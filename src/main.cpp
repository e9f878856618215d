#include "app/commandline.h"
#include "app/displaystart.h"
#include "app/form1.h"
#include "toolkit/startup.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv))
        return *answered;
    PlatformStartGuard guard;
    StartArguments start = ArgumentsForStart(argc, argv);
    QApplication application(start.argc, start.argv.data());
    QString location;
    if (const std::optional<int> refused = RefuseOtherArguments(QApplication::arguments(), &location))
        return *refused;
    if (start.noDisplay)
        return RefuseWithoutDisplay();
    guard.Release();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.volutra.Curves"));
    InitToolkit();
    Form1 form1;
    form1.show();
    // Once the event loop runs: the window is up before a message about the file.
    if (!location.isEmpty())
        QTimer::singleShot(0, &form1, [&form1, location] { form1.OpenLocation(location); });
    return application.exec();
}
