#include "app/qt/Picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

#include "common/PlotGeometry.h"

QImage WindowPicture(QWidget& window, bool plotAreaOnly)
{
    const QRect area = plotAreaOnly ? QRect(PlotLeft, 0, std::max(0, window.width() - PlotLeft), window.height())
                                    : window.rect();
    // The widgets and the surface rendered as the window paints them; the
    // pixmap keeps the window's device pixel ratio.
    return window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

TPictureFile::TPictureFile(const QString& path) : Path(path) {}

TPictureFile::~TPictureFile()
{
    if (Safe)
        Safe->cancelWriting(); // the temporary file goes; the target stays as it was
}

bool TPictureFile::Open()
{
    const QFileInfo target(Path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        Direct = std::make_unique<QFile>(Path);
        if (!Direct->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            Reason = Direct->errorString();
            Direct.reset();
            return false;
        }
        return true;
    }
    Safe = std::make_unique<QSaveFile>(Path);
    // Unbuffered: every write reaches the file at once and its failure is
    // seen; a failure left to the final flush would not stop the rename.
    if (!Safe->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Reason = target.isDir() ? QStringLiteral("it is a folder") : Safe->errorString();
        Safe.reset();
        return false;
    }
    return true;
}

bool TPictureFile::Write(const QImage& picture)
{
    QFileDevice* file = Safe ? static_cast<QFileDevice*>(Safe.get()) : Direct.get();
    if (!file) {
        Reason = QStringLiteral("the file is not open");
        return false;
    }
    // Encoded in memory first, so that a failed write is told apart from a
    // picture that cannot be encoded, and a short write is never taken for
    // a complete one.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    bool ok = writer.write(picture);
    if (!ok)
        Reason = writer.errorString();
    for (qint64 done = 0; ok && done < png.size();) {
        const qint64 n = file->write(png.constData() + done, png.size() - done);
        if (n <= 0) {
            Reason = file->errorString();
            ok = false;
        }
        done += std::max<qint64>(n, 0);
    }
    if (Safe) {
        if (ok && (Safe->error() != QFileDevice::NoError || !Safe->commit())) {
            Reason = Safe->errorString();
            ok = false;
        }
        if (!ok)
            Safe->cancelWriting();
        Safe.reset();
    } else {
        ok = ok && file->flush();
        if (!ok && Reason.isEmpty())
            Reason = file->errorString();
        Direct.reset();
    }
    return ok;
}
