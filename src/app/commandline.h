#pragma once

#include <QStringList>

#include <optional>

// The command line: --help and --version besides Qt's own options (-platform, -display,
// -style and the like). Each returns the exit code when the program is to end at once.

// Answers --help and --version before a window system is reached, so that they work
// without a display. Sets the application's name and version.
std::optional<int> AnswerCommandLine(int argc, char* argv[]);

// Refuses, on standard error, anything left after QApplication took out Qt's options but
// one location (a location file or a PNG that carries one), which goes to location. The
// file is read by the window, which says what is wrong with one it cannot use, as it does
// for a file dropped on it.
std::optional<int> RefuseOtherArguments(const QStringList& arguments, QString* location = nullptr);
