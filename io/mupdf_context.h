#pragma once
// The one boundary to MuPDF: a context owned by an object, with MuPDF's own warnings and errors
// kept off stderr but collected, a budget of memory and time for one document, and a way to run
// MuPDF calls that turns its longjmp-based errors into a result the C++ side can act on.
//
// MuPDF reports errors with fz_throw, a longjmp to the nearest fz_try. Everything run through
// attempt() must therefore follow two rules: hold no object with a destructor (a longjmp skips
// it) and throw no C++ exception (that would leave MuPDF's try stack behind). Plain pointers and
// numbers captured by reference are fine; they live outside the jumping frame.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace plenvor {

// What one document may cost MuPDF. The bytes are MuPDF's own heap (the page it draws into, when
// the caller provides it, is not counted); the time is that of each run under a TimeLimit.
struct MuPdfBudget {
    std::size_t bytes = std::size_t(512) << 20;
    std::chrono::milliseconds time{3000};

    // For a context that builds what we made ourselves (a PDF being written): no cap.
    static MuPdfBudget unlimited() { return {SIZE_MAX, std::chrono::milliseconds::max()}; }
};

class MuPdfContext {
  public:
    // A fresh context with MuPDF's default store, whose heap is held to `budget.bytes`. One per
    // thread: a context must not be used on two threads at once. Throws std::bad_alloc when
    // MuPDF cannot allocate it.
    explicit MuPdfContext(MuPdfBudget budget = {});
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

    // Every warning and error MuPDF reported since the context was made or reports were last
    // cleared, oldest first, including those it recovered from by itself (the first 64 kept).
    const std::vector<std::string>& reports() const;
    void clear_reports();

    // Whether MuPDF asked for more heap than the budget allows (it then failed that request, and
    // whatever needed it is missing or failed), and the largest such request.
    bool over_memory_budget() const;
    std::size_t largest_refused_bytes() const;
    const MuPdfBudget& budget() const { return budget_; }

    // The cookie to hand to fz_run_page and fz_run_display_list: it aborts the run once a
    // TimeLimit runs out. Long loops of our own over MuPDF calls check out_of_time() instead.
    fz_cookie* cookie() { return &cookie_; }
    // Whether a TimeLimit of this context has run out.
    bool out_of_time() const;

    // While it lives, the budget's time runs: once it is over, cookie()->abort is set and
    // out_of_time() turns true. Without a thread to watch the clock, out_of_time() still reads
    // the clock itself; only the cookie then stays unset. Never throws.
    class TimeLimit {
      public:
        explicit TimeLimit(MuPdfContext& mu);
        ~TimeLimit();
        TimeLimit(const TimeLimit&) = delete;
        TimeLimit& operator=(const TimeLimit&) = delete;

      private:
        struct Watch;
        std::unique_ptr<Watch> watch_;
    };

  private:
    struct State;
    bool attempt_erased(void (*call)(fz_context*, void*), void* body);

    MuPdfBudget budget_;
    std::unique_ptr<State> state_;
    fz_context* ctx_ = nullptr;
    fz_cookie cookie_{};
    std::string error_;
};

}  // namespace plenvor
