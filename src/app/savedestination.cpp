#include "app/savedestination.h"

#include "files/atomicwrite.h"
#include "files/destination.h"
#include "lang/extracaptions.h"
#include "toolkit/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

#include <cmath>

namespace {
const QString kTitle = QStringLiteral("Volutra's curves...");
constexpr int kWrittenMessageMs = 10000;

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Megabytes to a tenth, rounded so that the room needed never reads as less than it is
// and the room free never as more.
QString Megabytes(std::int64_t bytes, double (*round)(double))
{
    return QString::number(round(double(bytes) / (1024.0 * 1024.0 / 10)) / 10, 'f', 1);
}

// The next request starts at the file chosen last.
void StartAt(FileRequest& request, const QString& path)
{
    const QFileInfo chosen(path);
    request.directory = chosen.absolutePath();
    request.suggestedName = chosen.fileName();
}

bool AgreedToReplace(QWidget* parent, const QString& path, Language language)
{
    const QFileInfo existing(path);
    // A folder of that name is not replaced: the write refuses it with its reason.
    if (!existing.exists() || existing.isDir())
        return true;
    return AskQuestion(parent, {ExtraTextIn(language, ExtraText::ReplaceQuestion).arg(Shown(path)), kTitle,
                                ExtraTextIn(language, ExtraText::QuestionYes),
                                ExtraTextIn(language, ExtraText::QuestionNo)});
}
}

Destination RealDestination(const FileChoice& choice, const QStringList& formats)
{
    Destination destination{choice.path, QFileInfo(choice.path).suffix().toLower()};
    if (formats.contains(destination.format))
        return destination;
    destination.format = FilterSuffix(choice.filter).toLower();
    if (!formats.contains(destination.format))
        destination.format = formats.constFirst();
    destination.path += QLatin1Char('.') + destination.format;
    return destination;
}

std::optional<Destination> ChooseDestination(QWidget* parent, FileRequest request, const QStringList& formats,
                                             Language language, const std::function<PlaceCheck(const Destination&)>& check)
{
    for (;;) {
        const std::optional<FileChoice> choice = ChooseFileToSave(parent, request);
        if (!choice)
            return std::nullopt;
        const Destination destination = RealDestination(*choice, formats);
        StartAt(request, destination.path);
        const PlaceCheck verdict = check ? check(destination) : PlaceCheck::Fine;
        if (verdict == PlaceCheck::Fine && AgreedToReplace(parent, destination.path, language))
            return destination;
    }
}

std::function<PlaceCheck(const Destination&)> RoomCheck(QWidget* parent, std::int64_t bytes, Language language,
                                                        bool computed)
{
    return [parent, bytes, language, computed](const Destination& destination) {
        const QString folder = QFileInfo(destination.path).absolutePath();
        if (const std::optional<QString> reason = CheckFolderWritable(folder)) {
            ShowMessage(parent,
                        ExtraTextIn(language, computed ? ExtraText::ExportWriteFailed : ExtraText::ExportRefused)
                            .arg(Shown(destination.path), *reason),
                        MessageIcon::Error, kTitle);
            return PlaceCheck::ChooseAgain;
        }
        // A file replaced gives its room back only once the new one is written.
        const std::optional<std::int64_t> free = FreeBytesIn(folder);
        if (free && *free < bytes) {
            ShowMessage(parent,
                        ExtraTextIn(language, computed ? ExtraText::ExportNoRoomKept : ExtraText::ExportNoRoom)
                            .arg(Shown(folder), Megabytes(bytes, std::ceil), Megabytes(*free, std::floor)),
                        MessageIcon::Error, kTitle);
            return PlaceCheck::ChooseAgain;
        }
        return PlaceCheck::Fine;
    };
}

std::optional<QString> WriteKeepingPicture(QWidget* parent, const QByteArray& bytes, Destination destination,
                                           FileRequest request, Language language, QSize points)
{
    for (;;) {
        const std::optional<QString> error = WriteFileAtomically(destination.path, bytes);
        if (!error) {
            // A long export ends with its progress window closing: the status bar says where it went.
            if (auto* window = qobject_cast<QMainWindow*>(parent ? parent->window() : nullptr))
                window->statusBar()->showMessage(
                    ExtraTextIn(language, ExtraText::ExportWritten)
                        .arg(Shown(destination.path), QString::number(points.width()), QString::number(points.height())),
                    kWrittenMessageMs);
            return destination.path;
        }
        ShowMessage(parent, ExtraTextIn(language, ExtraText::ExportWriteFailed).arg(Shown(destination.path), *error),
                    MessageIcon::Error, kTitle);
        StartAt(request, destination.path);
        for (;;) {
            const std::optional<Destination> next = ChooseDestination(
                parent, request, {destination.format}, language, RoomCheck(parent, bytes.size(), language, true));
            if (next) {
                destination = *next;
                break;
            }
            const QString discard =
                ExtraTextIn(language, ExtraText::ExportDiscard).arg(points.width()).arg(points.height());
            if (AskQuestion(parent, {discard, kTitle, ExtraTextIn(language, ExtraText::QuestionYes),
                                     ExtraTextIn(language, ExtraText::QuestionNo)}))
                return std::nullopt;
        }
    }
}
