// The text layer of one page of a PDF, read through MuPDF's structured text: each line MuPDF
// assembles becomes one run, placed where its first character's baseline starts.
#include <QByteArray>

#include "io/decoders.h"
#include "io/mupdf_context.h"
#include "io/native_path.h"
#include "io/page_text.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace plenvor {

namespace {

// Everything MuPDF holds for the page's text, released together whatever happens.
struct TextPage {
    MuPdfContext mu;  // one per call: calls on different threads stay independent
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;

    TextPage() = default;
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;
    ~TextPage() {
        fz_context* ctx = mu.get();  // dropping never throws
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
    }
};

}  // namespace

std::vector<TextRun> pdf_page_text(const QString& path, int index) {
    TextPage t;
    const QByteArray native = native_path(path);  // the name as the system holds it
    const char* file = native.constData();
    bool protected_doc = false, no_pages = false;
    int count = 0;
    const bool ok = t.mu.attempt([&](fz_context* ctx) {
        fz_register_document_handlers(ctx);
        t.stream = fz_open_file(ctx, file);
        t.doc = fz_open_document_with_stream(ctx, "application/pdf", t.stream);
        if (fz_needs_password(ctx, t.doc))
            protected_doc = true;
        else if ((count = fz_count_pages(ctx, t.doc)) < 1)
            no_pages = true;
        else if (index >= 0 && index < count)
            t.page = fz_load_page(ctx, t.doc, index);
    });
    if (!ok) throw ImportError(t.mu.error());
    if (protected_doc) refuse(QStringLiteral("PDF 文件受密码保护，无法打开"));
    if (no_pages) refuse(QStringLiteral("PDF 文件没有页面"));
    if (!t.page)
        refuse(QStringLiteral("PDF 文件只有 %1 页，没有第 %2 页").arg(count).arg(index + 1));

    // The text is collected by running the page, within the document's time budget as drawing
    // it is: a page built to take minutes gives up its text after the budget too.
    fz_cookie* cookie = t.mu.cookie();
    bool collected = false;
    {
        const MuPdfContext::TimeLimit limit(t.mu);
        collected = t.mu.attempt([&](fz_context* ctx) {
            t.text = fz_new_stext_page(ctx, fz_bound_page(ctx, t.page));
            fz_stext_options opts{};
            // White space as written keeps a label apart from the value beside it.
            opts.flags = FZ_STEXT_PRESERVE_WHITESPACE;
            t.device = fz_new_stext_device(ctx, t.text, &opts);
            fz_run_page(ctx, t.page, t.device, fz_identity, cookie);
            fz_close_device(ctx, t.device);
        });
    }
    if (!collected) throw ImportError(t.mu.error());
    if (t.mu.out_of_time() || t.mu.over_memory_budget())
        refuse(QStringLiteral("PDF 第 %1 页的文字超出了读取的时间或内存限度").arg(index + 1));

    std::vector<TextRun> runs;
    int chars = 0;
    for (fz_stext_block* b = t.text->first_block; b && chars < MAX_PAGE_TEXT_CHARS; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* l = b->u.t.first_line; l && chars < MAX_PAGE_TEXT_CHARS; l = l->next) {
            TextRun run;
            for (fz_stext_char* c = l->first_char; c && chars < MAX_PAGE_TEXT_CHARS; c = c->next) {
                if (run.text.isEmpty()) {
                    run.x = c->origin.x;
                    run.y = c->origin.y;
                    run.size = c->size;
                }
                const char32_t u = char32_t(c->c);
                run.text.append(QString::fromUcs4(&u, 1));
                ++chars;
            }
            if (!run.text.isEmpty()) runs.push_back(std::move(run));
        }
    }
    return runs;
}

}  // namespace plenvor
