// PDF files: one page, measured first and rendered only when its size is acceptable. Opening a
// document reads its cross-reference table and trailer; loading a page reads that page's objects
// alone, so each page of a long file costs about the same.
#include <QByteArray>

#include "core/image_alloc.h"
#include "io/decoders.h"
#include "io/draw_target.h"
#include "io/mupdf_context.h"
#include "io/mupdf_reasons.h"
#include "io/native_path.h"
#include "io/pdf_jpx_check.h"
#include "io/source_import.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace plenvor {

namespace {

// One page of a PDF file and everything MuPDF holds for it, released together.
class PdfPage {
  public:
    PdfPage() = default;
    ~PdfPage() {
        fz_context* ctx = mu_.get();  // dropping never throws
        fz_drop_page(ctx, page_);
        fz_drop_document(ctx, doc_);
        fz_drop_stream(ctx, stream_);
    }
    PdfPage(const PdfPage&) = delete;
    PdfPage& operator=(const PdfPage&) = delete;

    // Opens the file and counts its pages; refuses protected and empty documents. With `load`,
    // also loads page `index` (0 the first), refusing one past the end and one that MuPDF could
    // not read (it then gives an empty page in its place, which would print blank).
    void open(const QString& path, int index, bool load = true) {
        number_ = index + 1;
        const QByteArray native = native_path(path);  // the name as the system holds it
        const char* file = native.constData();
        bool protected_doc = false, no_pages = false, page_unreadable = false;
        bool opened = false;
        const bool ok = mu_.attempt([&](fz_context* ctx) {
            fz_register_document_handlers(ctx);
            stream_ = fz_open_file(ctx, file);
            doc_ = fz_open_document_with_stream(ctx, "application/pdf", stream_);
            opened = true;
            if (fz_needs_password(ctx, doc_)) {
                protected_doc = true;
            } else if ((count_ = fz_count_pages(ctx, doc_)) < 1) {
                no_pages = true;
            } else if (load && index >= 0 && index < count_) {
                page_ = fz_load_page(ctx, doc_, index);
                const pdf_page* pdf = pdf_page_from_fz_page(ctx, page_);
                page_unreadable = !pdf || !pdf_is_dict(ctx, pdf->obj);
            }
        });
        refuse_if_over_budget(mu_, QStringLiteral("PDF 文件"));
        if (!ok && !opened) refuse(pdf_open_reason(mu_.error()));
        if (!ok || page_unreadable) refuse(unreadable_page_reason(ok));
        if (protected_doc) refuse(QStringLiteral("PDF 文件受密码保护，无法打开"));
        if (no_pages) refuse(QStringLiteral("PDF 文件没有页面"));
        if (!load) return;
        if (index < 0 || index >= count_)
            refuse(QStringLiteral("PDF 文件只有 %1 页，没有第 %2 页").arg(count_).arg(number_));
        refuse_oversized_jpx(mu_, page_);
    }

    int page_count() const { return count_; }

    // The page's pixel box at `dpi`: the very box a pixmap of the page would get. Refuses an
    // empty page and one above MAX_IMAGE_PIXELS, before anything large is allocated.
    fz_irect measure(int dpi) {
        const fz_matrix ctm = scale(dpi);
        fz_irect box{};
        const bool ok = mu_.attempt([&](fz_context* ctx) {
            box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page_), ctm));
        });
        if (!ok) refuse(unreadable_page_reason(false));
        const qint64 w = qint64(box.x1) - box.x0, h = qint64(box.y1) - box.y0;
        if (w <= 0 || h <= 0) refuse(QStringLiteral("PDF 文件的第 %1 页尺寸为零").arg(number_));
        if (w * h > MAX_IMAGE_PIXELS) {
            refuse(QStringLiteral("PDF 第 %1 页在 %2 dpi 下为 %3 × %4 像素，超过 %5 像素的上限")
                       .arg(number_)
                       .arg(dpi)
                       .arg(w)
                       .arg(h)
                       .arg(pixel_limit_text()));
        }
        return box;
    }

    // Draws the page, annotations and form widgets included (stamps and seals show), on white,
    // within the document's budget of time and memory.
    QImage render(fz_irect box, int dpi) {
        const QString what = QStringLiteral("PDF 第 %1 页").arg(number_);
        DrawTarget target(mu_, box, scale(dpi));
        fz_device* dev = target.device();
        fz_cookie* cookie = mu_.cookie();
        bool ok = false;
        {
            const MuPdfContext::TimeLimit limit(mu_);
            ok = mu_.attempt(
                [&](fz_context* ctx) { fz_run_page(ctx, page_, dev, fz_identity, cookie); });
        }
        refuse_if_over_budget(mu_, what);
        if (!ok) refuse(QStringLiteral("%1无法绘制：%2").arg(what, mupdf_problem({mu_.error()})));
        QImage page = target.finish();
        refuse_if_over_budget(mu_, what);
        return page;
    }

  private:
    // "PDF 页面无法读取：…" with what MuPDF reported while loading the page, in our words.
    QString unreadable_page_reason(bool loaded) const {
        std::vector<std::string> said = mu_.reports();
        if (!loaded) said.insert(said.begin(), mu_.error());
        const QString why = mupdf_problem(said);
        return QStringLiteral("PDF 页面无法读取：%1")
            .arg(why.isEmpty() ? QStringLiteral("第 %1 页的页面对象已损坏").arg(number_) : why);
    }

    static fz_matrix scale(int dpi) {
        const float s = float(dpi) / 72.0f;
        return fz_scale(s, s);
    }

    MuPdfContext mu_;  // one per call: calls on different threads stay independent
    fz_stream* stream_ = nullptr;
    fz_document* doc_ = nullptr;
    fz_page* page_ = nullptr;
    int count_ = 0;
    int number_ = 1;  // the page's number as people count, for the reasons
};

}  // namespace

DocumentPage pdf_page_image(const QString& path, int index, int dpi) {
    check_source_file(path);
    PdfPage page;
    page.open(path, index);
    return {page.render(page.measure(dpi), dpi), page.page_count()};
}

QImage pdf_to_image(const QString& path, int dpi) { return pdf_page_image(path, 0, dpi).image; }

int pdf_page_count(const QString& path) {
    check_source_file(path);
    PdfPage doc;
    doc.open(path, 0, false);
    return doc.page_count();
}

}  // namespace plenvor
