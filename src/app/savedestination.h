#pragma once

#include "lang/language.h"
#include "toolkit/filechooser.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// The file a picture is written to, under the name it really gets, and its format.
struct Destination {
    QString path;
    QString format;
};

// The format of a chosen file is its suffix when that names one of the formats, else the
// selected filter's, whose suffix is then appended to the name ("x.jpg" becomes "x.jpg.png").
Destination RealDestination(const FileChoice& choice, const QStringList& formats);

// What a check of a chosen place decided; a check that refuses has said why.
enum class PlaceCheck { Fine, ChooseAgain };

// Asks in the file chooser until the user picks a place the check finds fine whose real
// name is free or that the user agrees to replace; "no" to replacing, or a check that
// refuses, opens the chooser again at the name chosen. Nothing when the user cancelled.
std::optional<Destination> ChooseDestination(QWidget* parent, FileRequest request, const QStringList& formats,
                                             Language language,
                                             const std::function<PlaceCheck(const Destination&)>& check = {});

// A check for a picture of at most that many bytes: that a file can be made in the folder
// and that the bytes fit in the room free there. Its messages tell whether the picture is
// computed already (and kept) or not yet.
std::function<PlaceCheck(const Destination&)> RoomCheck(QWidget* parent, std::int64_t bytes, Language language,
                                                        bool computed);

// Writes a computed picture's bytes. When the write fails it says why and asks for
// another place, again until a write succeeds or the user agrees to throw the picture
// (of that many points) away. The file written, or nothing; once written, the status bar
// of parent's main window says so for a while.
std::optional<QString> WriteKeepingPicture(QWidget* parent, const QByteArray& bytes, Destination destination,
                                           FileRequest request, Language language, QSize points);
