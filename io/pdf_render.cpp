// PDF files: the first page, measured first and rendered only when its size is acceptable.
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

// The first page of a PDF file and everything MuPDF holds for it, released together.
class FirstPage {
  public:
    FirstPage() = default;
    ~FirstPage() {
        fz_context* ctx = mu_.get();  // dropping never throws
        fz_drop_page(ctx, page_);
        fz_drop_document(ctx, doc_);
        fz_drop_stream(ctx, stream_);
    }
    FirstPage(const FirstPage&) = delete;
    FirstPage& operator=(const FirstPage&) = delete;

    // Opens the file and loads page 1; refuses protected and empty documents, and a first page
    // that MuPDF could not read (it then gives an empty page in its place, which would print
    // blank).
    void open(const QString& path) {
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
            } else if (fz_count_pages(ctx, doc_) < 1) {
                no_pages = true;
            } else {
                page_ = fz_load_page(ctx, doc_, 0);
                const pdf_page* pdf = pdf_page_from_fz_page(ctx, page_);
                page_unreadable = !pdf || !pdf_is_dict(ctx, pdf->obj);
            }
        });
        refuse_if_over_budget(mu_, QStringLiteral("PDF 文件"));
        if (!ok && !opened) refuse(pdf_open_reason(mu_.error()));
        if (!ok || page_unreadable) refuse(unreadable_page_reason(ok));
        if (protected_doc) refuse(QStringLiteral("PDF 文件受密码保护，无法打开"));
        if (no_pages) refuse(QStringLiteral("PDF 文件没有页面"));
        refuse_oversized_jpx(mu_, page_);
    }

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
        if (w <= 0 || h <= 0) refuse(QStringLiteral("PDF 文件的第 1 页尺寸为零"));
        if (w * h > MAX_IMAGE_PIXELS) {
            refuse(QStringLiteral("PDF 第 1 页在 %1 dpi 下为 %2 × %3 像素，超过 %4 像素的上限")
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
        const QString what = QStringLiteral("PDF 第 1 页");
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
            .arg(why.isEmpty() ? QStringLiteral("第 1 页的页面对象已损坏") : why);
    }

    static fz_matrix scale(int dpi) {
        const float s = float(dpi) / 72.0f;
        return fz_scale(s, s);
    }

    MuPdfContext mu_;  // one per call: calls on different threads stay independent
    fz_stream* stream_ = nullptr;
    fz_document* doc_ = nullptr;
    fz_page* page_ = nullptr;
};

}  // namespace

QImage pdf_to_image(const QString& path, int dpi) {
    check_source_file(path);
    FirstPage page;
    page.open(path);
    return page.render(page.measure(dpi), dpi);
}

}  // namespace plenvor
