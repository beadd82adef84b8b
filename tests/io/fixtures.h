#pragma once
// Small files made on the fly for the import and export tests.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace plenvor::test {

// A fresh folder whose path has Chinese characters, a space and an emoji in it.
class UnicodeDir {
  public:
    UnicodeDir();
    QString path(const QString& name) const;
    QString root() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    QString sub_;
};

QImage solid(int w, int h, QColor colour);
// Paper-white scanner grain with dark text-like bars and a red seal-like block.
QImage noisy_page(int w, int h, unsigned seed);
// The size of the usual export of such a page elsewhere: JPEG quality 75, chroma 4:2:0.
qint64 peer_jpeg_size(const QImage& img);
double psnr(const QImage& a, const QImage& b);  // both RGB888, same size

void write_bytes(const QString& path, const QByteArray& data);
QByteArray read_bytes(const QString& path);
void save_image(const QImage& img, const QString& path, const char* format, int quality = -1);
void truncate_file(const QString& path, qint64 size);

// A PNG signature and IHDR chunk that claim w x h RGB pixels, and nothing after them.
QByteArray png_header_only(quint32 w, quint32 h);
// A baseline uncompressed RGB TIFF with one page per image.
void write_tiff_pages(const QString& path, const std::vector<QImage>& pages);
// A JPEG with four CMYK channels and an Adobe marker, every pixel the given stored values.
void write_cmyk_jpeg(const QString& path, int w, int h, const unsigned char cmyk[4]);

struct PdfPage {
    float w_pt = 595.0f;
    float h_pt = 842.0f;
    QColor fill = Qt::white;
    bool stamp = false;  // a blue stamp annotation (with appearance) in the lower left corner
};
// Writes a PDF through MuPDF; a user password encrypts it with AES-256.
void write_pdf(const QString& path, const std::vector<PdfPage>& pages,
               const char* user_password = nullptr, const char* owner_password = nullptr);

// Renders page `index` of a PDF with MuPDF at 300 dpi, RGB888.
QImage render_page(const QString& path, int index);

// Runs a tool (pdfinfo, pdftoppm) and returns its standard output; fails the test on error.
QByteArray run_tool(const QString& program, const QStringList& args);

}  // namespace plenvor::test
