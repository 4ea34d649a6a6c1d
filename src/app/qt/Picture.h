#pragma once
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <memory>

class QWidget;

// What the window shows, at its device resolution: the whole client area
// with the control panel, or the plot area alone (right of x = 250).
QImage WindowPicture(QWidget& window, bool plotAreaOnly);

// A PNG file that never holds a half-written picture under its name: the
// picture goes into a temporary file beside it, which replaces the target
// only once it is complete. A target that exists and is not a regular file
// (a device, a pipe) is written directly, never replaced.
class TPictureFile {
public:
    explicit TPictureFile(const QString& path);
    ~TPictureFile();
    // Creates the temporary file; false, with the reason, when it cannot be.
    bool Open();
    // Writes the picture and puts it in place; false, with the reason, when
    // that fails (then nothing is left under the name or beside it).
    bool Write(const QImage& picture);
    const QString& Error() const { return Reason; }

private:
    QString Path;
    std::unique_ptr<QSaveFile> Safe;
    std::unique_ptr<QFile> Direct;
    QString Reason;
};
