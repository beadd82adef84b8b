#include "io/mupdf_context.h"

#include <new>

extern "C" {
#include <mupdf/fitz.h>
}

namespace plenvor {

namespace {
void quiet(void*, const char*) {}
}  // namespace

MuPdfContext::MuPdfContext() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
    if (!ctx_) throw std::bad_alloc();
    fz_set_warning_callback(ctx_, quiet, nullptr);
    fz_set_error_callback(ctx_, quiet, nullptr);
}

MuPdfContext::~MuPdfContext() { fz_drop_context(ctx_); }

bool MuPdfContext::attempt_erased(void (*call)(fz_context*, void*), void* body) {
    // Nothing in this frame changes between fz_try and fz_catch, so no local needs fz_var.
    fz_try(ctx_) { call(ctx_, body); }
    fz_catch(ctx_) {
        error_ = fz_caught_message(ctx_);
        return false;
    }
    return true;
}

}  // namespace plenvor
