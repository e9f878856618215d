#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {
void Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Draws the Koch curve, the Hilbert curve and the Mandelbrot set.\n"
        "Qt's own options, such as -platform, -display or -style, are accepted too."));
    // Not addHelpOption(): its --help-all would promise Qt's options, which only a
    // QGuiApplication can list, and no display is needed for the help.
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                        QStringLiteral("Displays help on commandline options.")));
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("location"),
                                 QStringLiteral("A location file, or a PNG picture that carries a location, to open."),
                                 QStringLiteral("[location]"));
}

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}
}

std::optional<int> AnswerCommandLine(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("volutra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLUTRA_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Qt's options are still in the list, so the parser only looks for these two.
    const QStringList help{"-h", "--help", "-?"};
    const QStringList version{"-v", "--version"};
    for (const QString& argument : arguments.mid(1)) {
        if (help.contains(argument)) {
            // The help names the program as it was called; only an instance knows that.
            QCoreApplication application(argc, argv);
            QCommandLineParser parser;
            Describe(parser);
            Print(stdout, parser.helpText());
            return 0;
        }
        if (version.contains(argument)) {
            Print(stdout, QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion() + '\n');
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> RefuseOtherArguments(const QStringList& arguments, QString* location)
{
    QCommandLineParser parser;
    Describe(parser);
    QString error;
    const QStringList positional = parser.parse(arguments) ? parser.positionalArguments() : QStringList();
    const qsizetype allowed = location ? 1 : 0;
    if (!parser.parse(arguments)) {
        error = parser.errorText();
    } else if (positional.size() > allowed) {
        error = QStringLiteral("Unexpected argument '%1'.").arg(positional.at(allowed));
    } else if (!positional.isEmpty()) {
        *location = positional.constFirst();
    }
    if (error.isEmpty())
        return std::nullopt;
    Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(QCoreApplication::applicationName(), error));
    return 1;
}
