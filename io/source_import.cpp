#include "source_import.h"

#include <QFileInfo>
#include <QImageReader>

#include "core/image_ops.h"

namespace plenvor {

QString file_extension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    int start = 0;
    while (start < name.size() && name[start] == u'.') ++start;
    const int dot = name.lastIndexOf(u'.');
    if (dot < start) return {};
    return name.mid(dot).toLower();
}

QString source_label(const QString& path, bool is_pdf) {
    const QString name = QFileInfo(path).fileName();
    return is_pdf ? name + QStringLiteral(" [PDF]") : name;
}

QString import_filter() {
    return QStringLiteral("图片/PDF (*.png *.jpg *.jpeg *.bmp *.tiff *.tif *.pdf);;所有文件 (*.*)");
}

QString open_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("无法打开:\n%1\n%2").arg(path, reason);
}

QImage open_source_image(const QString& path) {
    if (file_extension(path) == QStringLiteral(".pdf")) return pdf_to_image(path);
    return decode_image_file(path);
}

// Placeholder decoders until the strict ones land.
QImage decode_image_file(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull()) throw ImportError(reader.errorString().toStdString());
    return to_rgb888(img);
}

QImage pdf_to_image(const QString&, int) { throw ImportError("PDF support is not built yet"); }

}  // namespace plenvor
