#include "app/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace plenvor {

QString resource_base_dir() {
    static const QString dir = [] {
        const QDir program(QCoreApplication::applicationDirPath());
        for (const char* sub : {"../share/plenvor", "resources"}) {
            const QString candidate = program.absoluteFilePath(QString::fromLatin1(sub));
            if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
        }
        return program.absolutePath();
    }();
    return dir;
}

QString _res_path(const QString& fn) { return QDir(resource_base_dir()).filePath(fn); }

const QString& ICO_PATH() {
    static const QString path = _res_path(QStringLiteral("Plenvor.ico"));
    return path;
}

QImage load_largest_icon(const QString& path) {
    QImageReader reader(path);
    QImage largest;
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        const QImage img = reader.read();
        if (!img.isNull() &&
            qint64(img.width()) * img.height() > qint64(largest.width()) * largest.height())
            largest = img;
    }
    return largest.isNull() ? largest : largest.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace plenvor
