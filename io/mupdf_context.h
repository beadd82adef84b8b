#pragma once
// The one boundary to MuPDF: a context owned by an object, with MuPDF's own warnings and errors
// kept off stderr, and a way to run MuPDF calls that turns its longjmp-based errors into a
// result the C++ side can act on.
//
// MuPDF reports errors with fz_throw, a longjmp to the nearest fz_try. Everything run through
// attempt() must therefore follow two rules: hold no object with a destructor (a longjmp skips
// it) and throw no C++ exception (that would leave MuPDF's try stack behind). Plain pointers and
// numbers captured by reference are fine; they live outside the jumping frame.
#include <string>
#include <utility>

struct fz_context;

namespace plenvor {

class MuPdfContext {
  public:
    // A fresh context with MuPDF's default store. One per thread: a context must not be used
    // on two threads at once. Throws std::bad_alloc when MuPDF cannot allocate it.
    MuPdfContext();
    ~MuPdfContext();
    MuPdfContext(const MuPdfContext&) = delete;
    MuPdfContext& operator=(const MuPdfContext&) = delete;

    fz_context* get() const { return ctx_; }

    // Runs `body(ctx)` inside fz_try. Returns false when MuPDF raised an error; error() then
    // holds its message (UTF-8). Never throws.
    template <class Body>
    bool attempt(Body&& body) {
        return attempt_erased([](fz_context* ctx, void* b) { (*static_cast<Body*>(b))(ctx); },
                              &body);
    }

    // The message of the last failed attempt().
    const std::string& error() const { return error_; }

  private:
    bool attempt_erased(void (*call)(fz_context*, void*), void* body);

    fz_context* ctx_;
    std::string error_;
};

}  // namespace plenvor
