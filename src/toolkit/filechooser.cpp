#include "toolkit/filechooser.h"

#include "toolkit/ownedwindow.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace {
std::function<std::optional<FileChoice>(const FileRequest&)>& Handler()
{
    static std::function<std::optional<FileChoice>(const FileRequest&)> handler;
    return handler;
}

// Runs the chooser; as after a message box, the keyboard then goes back to the window it was for.
std::optional<FileChoice> Choose(QFileDialog& dialog, QWidget* parent)
{
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    Reactivate(parent);
    if (!chosen)
        return std::nullopt;
    return FileChoice{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}
}

void SetFileChooserHandler(std::function<std::optional<FileChoice>(const FileRequest&)> handler)
{
    Handler() = std::move(handler);
}

QString FilterSuffix(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

std::optional<FileChoice> ChooseFileToSave(QWidget* parent, const FileRequest& request)
{
    if (Handler())
        return Handler()(request);
    QFileDialog dialog(parent, request.title, request.directory);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty()) {
        dialog.selectNameFilter(request.filters.first());
        dialog.setDefaultSuffix(FilterSuffix(request.filters.first()));
    }
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterSuffix(filter)); });
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    return Choose(dialog, parent);
}

std::optional<FileChoice> ChooseFileToOpen(QWidget* parent, const FileRequest& request)
{
    if (Handler())
        return Handler()(request);
    QFileDialog dialog(parent, request.title, request.directory);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    return Choose(dialog, parent);
}
