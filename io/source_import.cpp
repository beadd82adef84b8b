// Which route a chosen file takes, the checks every route shares, and the texts that name files.
#include "io/source_import.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>

#include "core/errors.h"
#include "core/image_alloc.h"
#include "io/decoders.h"
#include "io/native_path.h"
#include "io/system_reason.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace plenvor {

QString file_extension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    int start = 0;
    while (start < name.size() && name[start] == u'.') ++start;
    const int dot = name.lastIndexOf(u'.');
    if (dot < start) return {};
    return name.mid(dot).toLower();
}

SourceKind source_kind(const QString& ext) {
    if (ext == QStringLiteral(".pdf")) return SourceKind::Pdf;
    if (ext == QStringLiteral(".ofd")) return SourceKind::Ofd;
    return SourceKind::Image;
}

namespace {

// "PDF", "OFD", or "" for an image.
QString kind_tag(SourceKind kind) {
    switch (kind) {
        case SourceKind::Pdf:
            return QStringLiteral("PDF");
        case SourceKind::Ofd:
            return QStringLiteral("OFD");
        case SourceKind::Image:
            break;
    }
    return {};
}

}  // namespace

QString source_label(const QString& path, SourceKind kind, int page_count) {
    const QString name = QFileInfo(path).fileName();
    QString tag = kind_tag(kind);
    if (page_count > 1)
        tag += (tag.isEmpty() ? QString() : QStringLiteral(" ")) +
               QStringLiteral("共%1页").arg(page_count);
    return tag.isEmpty() ? name : QStringLiteral("%1 [%2]").arg(name, tag);
}

QString page_label(const QString& path, SourceKind kind, int index, int page_count) {
    const QString label = source_label(path, kind);
    if (page_count <= 1) return label;
    return label + QStringLiteral(" 第%1/%2页").arg(index + 1).arg(page_count);
}

QString import_filter() {
    return QStringLiteral(
        "图片/PDF (*.png *.jpg *.jpeg *.bmp *.tiff *.tif *.pdf *.ofd);;所有文件 (*.*)");
}

QString open_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("无法打开:\n%1\n%2").arg(path, reason);
}

QString open_failure_text(const QString& path, const std::exception& e) {
    return open_failure_text(path, QString::fromStdString(failure_reason(e, "打开文件")));
}

QImage open_source_image(const QString& path) {
    return open_source_image(path, source_kind(file_extension(path)));
}

void check_source_file(const QString& path) {
    const QByteArray name = native_path(path);
#ifdef _WIN32
    const QFileInfo info(path);
    if (!info.exists()) refuse(QStringLiteral("文件不存在"));
    if (info.isDir()) refuse(QStringLiteral("这是一个文件夹，不是文件"));
    if (!info.isFile()) refuse(QStringLiteral("不是普通文件，无法读取"));
    if (info.size() == 0) refuse(QStringLiteral("文件是空的"));
#else
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) refuse(QStringLiteral("文件不存在"));
        if (err == EACCES) refuse(QStringLiteral("没有读取权限"));
        refuse(system_reason(err));
    }
    if (S_ISDIR(st.st_mode)) refuse(QStringLiteral("这是一个文件夹，不是文件"));
    // A pipe or device would be read without end (/dev/zero) or wait forever for a writer.
    if (!S_ISREG(st.st_mode))
        refuse(QStringLiteral("不是普通文件（而是设备、管道或套接字），无法读取"));
    if (st.st_size == 0) refuse(QStringLiteral("文件是空的"));
#endif
}

QImage open_source_image(const QString& path, SourceKind kind) {
    return open_source_page(path, kind, 0).image;
}

DocumentPage open_source_page(const QString& path, SourceKind kind, int index) {
    check_source_file(path);
    switch (kind) {
        case SourceKind::Pdf:
            return pdf_page_image(path, index);
        case SourceKind::Ofd:
            return ofd_page_image(path, index);
        case SourceKind::Image:
            break;
    }
    if (index != 0) refuse(QStringLiteral("图片只有 1 页，没有第 %1 页").arg(index + 1));
    return {decode_image_file(path), 1};
}

int source_page_count(const QString& path, SourceKind kind) {
    if (kind == SourceKind::Image) return 1;
    check_source_file(path);
    return kind == SourceKind::Pdf ? pdf_page_count(path) : ofd_page_count(path);
}

namespace {

// The file, by its native name, for an image decoder.
void open_image_file(QFile& file, const QString& path) {
    check_source_file(path);
    if (!open_native_for_reading(file, path)) {
        const int err = errno;
        if (err == EACCES) refuse(QStringLiteral("没有读取权限"));
        refuse(system_reason(err));
    }
}

}  // namespace

QImage open_source_image(const QString& path, const NeededSize& needed) {
    if (source_kind(file_extension(path)) != SourceKind::Image) return open_source_image(path);
    QFile file;
    open_image_file(file, path);
    return decode_image_device(file, &needed);
}

QImage decode_image_file(const QString& path) {
    QFile file;
    open_image_file(file, path);
    return decode_image_device(file);
}

QImage decode_image_device(QIODevice& file, const NeededSize* needed) {
    const QByteArray magic = file.peek(8);
    if (magic.isEmpty()) refuse(QStringLiteral("文件是空的"));
    if (magic.startsWith("\xFF\xD8\xFF")) return decode_jpeg(file, needed);
    if (magic.startsWith("\x89PNG\r\n\x1A\n")) return decode_png(file);
    return decode_with_qt(file);
}

void refuse(const QString& reason) { throw ImportError(reason.toStdString()); }

QString pixel_limit_text() { return QLocale(QLocale::English).toString(MAX_IMAGE_PIXELS); }

void check_pixel_count(qint64 w, qint64 h) {
    if (w <= 0 || h <= 0) refuse(QStringLiteral("图片尺寸无效：%1 × %2 像素").arg(w).arg(h));
    // Each side first: two 32-bit sides from a header can overflow their product.
    if (w > MAX_IMAGE_PIXELS || h > MAX_IMAGE_PIXELS || w * h > MAX_IMAGE_PIXELS) {
        refuse(QStringLiteral("图片过大：%1 × %2 像素，超过 %3 像素的上限")
                   .arg(w)
                   .arg(h)
                   .arg(pixel_limit_text()));
    }
}

void check_data_can_hold(qint64 w, qint64 h, qint64 bytes, qint64 pixels_per_byte,
                         const char* format) {
    if (w * h > bytes * pixels_per_byte)
        refuse(QStringLiteral("%1 文件已损坏：数据不足以构成 %2 × %3 像素的图片")
                   .arg(QLatin1String(format))
                   .arg(w)
                   .arg(h));
}

QImage new_decode_target(int w, int h) { return new_rgb_image(w, h, "解码图片"); }

QImage new_decode_target(int w, int h, size_t bytes) {
    return new_rgb_image(w, h, bytes, "解码图片");
}

}  // namespace plenvor
