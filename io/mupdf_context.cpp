#include "io/mupdf_context.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "core/thread_start.h"

namespace plenvor {

struct MuPdfContext::State {
    // The heap: every block carries its size in a header, since MuPDF's free and realloc do not
    // pass it. The header is as large as malloc's alignment, so blocks stay aligned.
    static constexpr std::size_t kHeader = alignof(std::max_align_t);
    std::size_t limit = 0;
    std::size_t in_use = 0;
    std::size_t largest_refused = 0;
    // Requests refused and not retried successfully: when an allocation fails, MuPDF empties
    // its cache and asks again for the same size, and only a second refusal is a real failure.
    int unrecovered = 0;
    std::size_t last_refused = 0;
    bool last_was_refused = false;

    std::vector<std::string> reports;

    // The clock of the current TimeLimit, if any; the watcher sets `expired` and the cookie.
    std::mutex mutex;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::atomic<bool> expired{false};

    bool admit(std::size_t old_size, std::size_t new_size) {
        if (new_size > old_size && (new_size > limit || new_size - old_size > limit - in_use)) {
            if (!(last_was_refused && new_size == last_refused)) ++unrecovered;
            last_refused = new_size;
            last_was_refused = true;
            if (new_size > largest_refused) largest_refused = new_size;
            return false;
        }
        if (last_was_refused && new_size == last_refused) --unrecovered;
        last_was_refused = false;
        return true;
    }

    static void* alloc(void* user, std::size_t size) {
        auto* s = static_cast<State*>(user);
        if (size > SIZE_MAX - kHeader || !s->admit(0, size)) return nullptr;
        auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (!block) return nullptr;
        std::memcpy(block, &size, sizeof size);
        s->in_use += size;
        return block + kHeader;
    }
    static void* realloc(void* user, void* old, std::size_t size) {
        if (!old) return alloc(user, size);
        auto* s = static_cast<State*>(user);
        auto* block = static_cast<unsigned char*>(old) - kHeader;
        std::size_t old_size = 0;
        std::memcpy(&old_size, block, sizeof old_size);
        if (size > SIZE_MAX - kHeader || !s->admit(old_size, size)) return nullptr;
        auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
        if (!grown) return nullptr;
        std::memcpy(grown, &size, sizeof size);
        s->in_use = s->in_use - old_size + size;
        return grown + kHeader;
    }
    static void free(void* user, void* ptr) {
        if (!ptr) return;
        auto* s = static_cast<State*>(user);
        auto* block = static_cast<unsigned char*>(ptr) - kHeader;
        std::size_t size = 0;
        std::memcpy(&size, block, sizeof size);
        s->in_use -= size;
        std::free(block);
    }

    static void report(void* user, const char* message) {
        auto* s = static_cast<State*>(user);
        if (s->reports.size() < 64) s->reports.emplace_back(message ? message : "");
    }
};

MuPdfContext::MuPdfContext(MuPdfBudget budget)
    : budget_(budget), state_(std::make_unique<State>()) {
    state_->limit = budget.bytes;
    const fz_alloc_context alloc = {state_.get(), State::alloc, State::realloc, State::free};
    ctx_ = fz_new_context(&alloc, nullptr, FZ_STORE_DEFAULT);
    if (!ctx_) throw std::bad_alloc();
    // Quiet on the terminal, but kept: a page MuPDF replaced by an empty one shows only here.
    fz_set_warning_callback(ctx_, State::report, state_.get());
    fz_set_error_callback(ctx_, State::report, state_.get());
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

const std::vector<std::string>& MuPdfContext::reports() const {
    fz_flush_warnings(ctx_);  // a repeated warning is held back until another one differs
    return state_->reports;
}

void MuPdfContext::clear_reports() {
    fz_flush_warnings(ctx_);
    state_->reports.clear();
}

bool MuPdfContext::over_memory_budget() const { return state_->unrecovered > 0; }
std::size_t MuPdfContext::largest_refused_bytes() const { return state_->largest_refused; }

bool MuPdfContext::out_of_time() const {
    if (state_->expired.load()) return true;
    std::lock_guard lock(state_->mutex);
    return std::chrono::steady_clock::now() >= state_->deadline;
}

struct MuPdfContext::TimeLimit::Watch {
    MuPdfContext& mu;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;

    explicit Watch(MuPdfContext& m) : mu(m) {}
    void run() {
        State& s = *mu.state_;
        std::unique_lock lock(s.mutex);
        if (!wake.wait_until(lock, s.deadline, [&] { return done; })) {
            s.expired = true;
            mu.cookie_.abort = 1;  // MuPDF polls it between operators; no lock is expected
        }
    }
};

MuPdfContext::TimeLimit::TimeLimit(MuPdfContext& mu) {
    mu.cookie_ = fz_cookie{};
    if (mu.budget_.time == std::chrono::milliseconds::max()) return;
    try {
        watch_ = std::make_unique<Watch>(mu);
    } catch (const std::bad_alloc&) {
        return;  // no time limit is better than no page
    }
    {
        std::lock_guard lock(mu.state_->mutex);
        mu.state_->deadline = std::chrono::steady_clock::now() + mu.budget_.time;
    }
    Watch* w = watch_.get();
    w->thread = try_start_thread([w] { w->run(); });
}

MuPdfContext::TimeLimit::~TimeLimit() {
    if (!watch_) return;
    {
        std::lock_guard lock(watch_->mu.state_->mutex);
        watch_->done = true;
    }
    watch_->wake.notify_all();
    if (watch_->thread.joinable()) watch_->thread.join();
    // out_of_time() stays as the run left it, so the caller can still tell why it stopped.
    State& s = *watch_->mu.state_;
    std::lock_guard lock(s.mutex);
    if (std::chrono::steady_clock::now() >= s.deadline) s.expired = true;
    s.deadline = std::chrono::steady_clock::time_point::max();
}

}  // namespace plenvor
