#pragma once
// Turning a chosen file into an 8-bit RGB image, and the texts that name files in the window.
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>

namespace plenvor {

// A file could not be opened as a document; what() is the reason (UTF-8), shown as {e} in the
// open-failure box.
class ImportError : public std::runtime_error {
  public:
    explicit ImportError(const std::string& reason) : std::runtime_error(reason) {}
};

// The largest image accepted, in pixels: A3 at 1200 dpi fits. Larger images are refused from
// their header, before anything is decoded.
inline constexpr qint64 MAX_IMAGE_PIXELS = 178'956'970;

// The end of the file name from its last dot on, dot included, lower-cased; "" when there is
// none. Dots at the very start of the name do not begin an extension (".pdf" has none).
QString file_extension(const QString& path);

// How a chosen file is opened, decided by its extension alone (as file_extension gives it):
// ".pdf" a PDF, ".ofd" an OFD document, anything else an image, recognised by content.
enum class SourceKind { Image, Pdf, Ofd };
SourceKind source_kind(const QString& ext);

// The file name without its folders, plus " [PDF]" or " [OFD]" for those kinds; a file of more
// than one page of which only the first is used says how many it has: " [PDF 共3页]".
QString source_label(const QString& path, SourceKind kind, int page_count = 1);

// One page of a file whose pages are items of their own: the file's label followed by the
// page's number and the page count, "发票.pdf [PDF] 第2/3页" for `index` 1 of 3.
QString page_label(const QString& path, SourceKind kind, int index, int page_count);

// The file-type list of every import dialog, in Qt's filter syntax: "图片/PDF" (with *.ofd beside
// *.pdf) first, then "所有文件".
QString import_filter();

// "无法打开:\n{path}\n{reason}"
QString open_failure_text(const QString& path, const QString& reason);
// The same with the reason of the failure `e`; memory running out reads as the memory message
// ("内存不足，无法完成：打开文件"), never as a bare "std::bad_alloc".
QString open_failure_text(const QString& path, const std::exception& e);

// Opens `path` as an RGB888 image by its source_kind: a PDF through pdf_to_image, an OFD
// document through ofd_to_image, anything else by content through the image decoders, first frame
// only, alpha dropped without compositing, no colour profile applied, orientation tag ignored.
// Throws ImportError.
QImage open_source_image(const QString& path);

// The same by the route `kind` names, whatever the file's name. Throws ImportError.
QImage open_source_image(const QString& path, SourceKind kind);

// The image route of open_source_image, whatever the file's name. Throws ImportError.
QImage decode_image_file(const QString& path);

// For a caller that only ever shrinks the image: given the image's full size (from its header),
// the size it will be resized to. Called at most once, before anything is decoded.
using NeededSize = std::function<QSize(QSize full)>;

// open_source_image for a caller that will resize the image to `needed` (called with the full
// size) by a Lanczos resize. A JPEG is decoded at the smallest of libjpeg's scales 1/8, 1/4
// and 1/2 that divides both its sides exactly and keeps it at least 1.7 times the needed size
// each way: the reduction happens in the DCT, far cheaper in time, memory and resizing than the
// full image, and for photos and scans the resized result stays within 45 dB PSNR of resizing
// the full image (pixel-sharp synthetic print, which no camera gives, within about 33 dB).
// Everything else, and a JPEG without such a scale, comes at its full size as from
// open_source_image. The checks and reasons are those of open_source_image, made on the full
// size. Throws ImportError.
QImage open_source_image(const QString& path, const NeededSize& needed);

// One page of a document as import made it, and how many pages the document has.
struct DocumentPage {
    QImage image;
    int page_count = 1;
};

// Page `index` (0 the first) of `path` by the route `kind`: a PDF through pdf_page_image, an
// OFD document through ofd_page_image; an image file has the one page 0. Throws ImportError,
// also for an index past the last page.
DocumentPage open_source_page(const QString& path, SourceKind kind, int index);

// How many pages `path` has by the route `kind`: 1 for an image, which is not opened for it; a
// PDF's or OFD document's count is read from its page list without drawing or reading any page.
// Refuses what open_source_page would refuse for the whole file (missing, not a document,
// protected, no pages). Throws ImportError.
int source_page_count(const QString& path, SourceKind kind);

// Renders the first page of a PDF at dpi / 72 on both axes, RGB without alpha, annotations
// drawn. Refuses password-protected and empty documents and pages above MAX_IMAGE_PIXELS
// before rendering. Throws ImportError with MuPDF's text or our own reason.
QImage pdf_to_image(const QString& path, int dpi = 300);
// The same for page `index`; only the document's cross-reference data and that page's own
// objects are read, so a page of a long file costs what a short file's page does.
DocumentPage pdf_page_image(const QString& path, int index, int dpi = 300);
int pdf_page_count(const QString& path);

// Renders page 1 of document 1 of an OFD file at dpi / 25.4 pixels per millimetre of its
// PhysicalBox (truncated), RGB without alpha, on white: templates, layers, paths, text (named
// fonts drawn with installed ones), images, annotations and the pictures of its seals, which are
// not verified. Refuses what is not an OFD package, missing or malformed parts, a page without
// size or above MAX_IMAGE_PIXELS, an entry that expands beyond 256 MB and references that leave
// the package or go round in a cycle. A font or image that does not decode, or a seal that
// cannot be read, is left out and the rest drawn. Throws ImportError naming the problem.
QImage ofd_to_image(const QString& path, int dpi = 300);
// The same for page `index` of document 1; the other pages' files are not read.
DocumentPage ofd_page_image(const QString& path, int index, int dpi = 300);
int ofd_page_count(const QString& path);

}  // namespace plenvor
