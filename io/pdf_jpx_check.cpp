#include "io/pdf_jpx_check.h"

#include <QLocale>
#include <vector>

#include "io/decoders.h"
#include "io/mupdf_context.h"
#include "io/source_import.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace plenvor {

namespace {

struct JpxClaim {
    long long w = 0, h = 0, components = 0;
    long long samples() const { return w * h * components; }
};

unsigned be(const unsigned char* p, int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// The image size of the codestream's SIZ marker, found in the first 64 KB (a JP2 file holds the
// codestream after its header boxes).
JpxClaim read_siz(const unsigned char* data, size_t size) {
    const size_t end = size < 65536 ? size : 65536;
    for (size_t i = 0; i + 42 <= size && i < end; ++i) {
        if (data[i] != 0xFF || data[i + 1] != 0x4F || data[i + 2] != 0xFF || data[i + 3] != 0x51)
            continue;
        const unsigned char* siz = data + i + 4;  // Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, ...
        const long long x = be(siz + 4, 4), y = be(siz + 8, 4);
        const long long x0 = be(siz + 12, 4), y0 = be(siz + 16, 4);
        return {x > x0 ? x - x0 : 0, y > y0 ? y - y0 : 0, be(siz + 36, 2)};
    }
    return {};
}

bool is_jpx(fz_context* ctx, pdf_obj* stream) {
    pdf_obj* filter = pdf_dict_get(ctx, stream, PDF_NAME(Filter));
    if (pdf_name_eq(ctx, filter, PDF_NAME(JPXDecode))) return true;
    for (int i = 0, n = pdf_array_len(ctx, filter); i < n; ++i)
        if (pdf_name_eq(ctx, pdf_array_get(ctx, filter, i), PDF_NAME(JPXDecode))) return true;
    return false;
}

// Walks the objects reachable from `start` without recursion: `stack` and `seen` (one flag per
// object number) are sized by the caller, outside MuPDF's jumping frame; a full stack ends the
// walk there. Raises MuPDF errors only.
void walk(fz_context* ctx, pdf_obj* start, std::vector<pdf_obj*>& stack,
          std::vector<unsigned char>& seen, JpxClaim& largest) {
    size_t top = 0;
    stack[top++] = start;
    while (top > 0) {
        pdf_obj* obj = stack[--top];
        if (pdf_is_indirect(ctx, obj)) {
            const int num = pdf_to_num(ctx, obj);
            if (num <= 0 || size_t(num) >= seen.size() || seen[size_t(num)]) continue;
            seen[size_t(num)] = 1;
        }
        auto push = [&](pdf_obj* child) {
            if (top < stack.size() && (pdf_is_indirect(ctx, child) || pdf_is_dict(ctx, child) ||
                                       pdf_is_array(ctx, child)))
                stack[top++] = child;
        };
        if (pdf_is_array(ctx, obj)) {
            for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i)
                push(pdf_array_get(ctx, obj, i));
            continue;
        }
        if (!pdf_is_dict(ctx, obj)) continue;
        if (pdf_is_stream(ctx, obj) && is_jpx(ctx, obj)) {
            fz_buffer* raw = pdf_load_raw_stream(ctx, obj);
            unsigned char* data = nullptr;
            const size_t size = fz_buffer_storage(ctx, raw, &data);
            const JpxClaim claim = read_siz(data, size);
            fz_drop_buffer(ctx, raw);
            if (claim.samples() > largest.samples()) largest = claim;
        }
        for (int i = 0, n = pdf_dict_len(ctx, obj); i < n; ++i) {
            pdf_obj* key = pdf_dict_get_key(ctx, obj, i);
            // Up the page tree, or to other pages: not this page's content.
            if (pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(P)) ||
                pdf_name_eq(ctx, key, PDF_NAME(Dest)) || pdf_name_eq(ctx, key, PDF_NAME(A)))
                continue;
            push(pdf_dict_get_val(ctx, obj, i));
        }
    }
}

}  // namespace

void refuse_oversized_jpx(MuPdfContext& mu, fz_page* page) {
    pdf_page* pdf = nullptr;
    int objects = 0;
    if (!mu.attempt([&](fz_context* ctx) {
            pdf = pdf_page_from_fz_page(ctx, page);
            if (pdf) objects = pdf_xref_len(ctx, pdf->doc);
        }) ||
        !pdf)
        return;
    std::vector<pdf_obj*> stack(size_t(1) << 16);
    std::vector<unsigned char> seen(size_t(objects > 0 ? objects : 0));
    JpxClaim largest;
    if (!mu.attempt([&](fz_context* ctx) { walk(ctx, pdf->obj, stack, seen, largest); }))
        return;  // what cannot be read here, the drawing reports
    if (largest.w * largest.h > MAX_IMAGE_PIXELS) {
        refuse(QStringLiteral("PDF 中的 JPX 图片为 %1 × %2 像素，超过 %3 像素的上限")
                   .arg(largest.w)
                   .arg(largest.h)
                   .arg(pixel_limit_text()));
    }
    const long long bytes = largest.samples() * 4;  // OpenJPEG holds each sample as 32 bits
    if (bytes > (long long)(mu.budget().bytes)) {
        refuse(QStringLiteral(
                   "PDF 中的 JPX 图片为 %1 × %2 像素，解码需要 %3 MB 内存，超过 %4 MB 的上限")
                   .arg(largest.w)
                   .arg(largest.h)
                   .arg(bytes >> 20)
                   .arg(qulonglong(mu.budget().bytes >> 20)));
    }
}

}  // namespace plenvor
