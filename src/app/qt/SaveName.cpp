#include "app/qt/SaveName.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <sys/stat.h>

namespace {

// A name that exists and is neither a regular file nor a folder.
bool IsSpecialFile(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

} // namespace

QString ChosenSaveName(QFileDialog& dialog, const QStringList& suffixes, const QString& title, QWidget& parent,
                       const std::function<void(QWidget*)>& onModal)
{
    // The question about replacing a file is asked here, about the name
    // that is written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString typed = dialog.selectedFiles().first();
    const QString suffix = suffixes.value(std::max<qsizetype>(0, dialog.nameFilters().indexOf(dialog.selectedNameFilter())));
    if (IsSpecialFile(typed))
        return typed;
    const QString last = typed.mid(typed.lastIndexOf(QLatin1Char('/')) + 1);
    const QString path =
        suffix.isEmpty() || last.isEmpty() || last.contains(QLatin1Char('.')) ? typed : typed + QLatin1Char('.') + suffix;
    if (!QFileInfo::exists(path) || IsSpecialFile(path) || QFileInfo(path).isDir())
        return path; // for the writer to refuse, if it must
    QMessageBox ask(QMessageBox::Warning, title,
                    QStringLiteral("%1 already exists.\nDo you want to replace it?")
                        .arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Yes | QMessageBox::No, &parent);
    ask.setObjectName(QStringLiteral("ReplaceFile"));
    ask.setDefaultButton(QMessageBox::No);
    if (onModal)
        onModal(&ask);
    return ask.exec() == QMessageBox::Yes ? path : QString();
}
