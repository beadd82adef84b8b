#include "pdf_writer.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "core/errors.h"
#include "core/thread_start.h"
#include "core/usable_processors.h"
#include "io/output_file.h"
#include "io/page_encoding.h"
#include "io/pdf_file.h"
#include "io/system_reason.h"

#ifndef PLENVOR_VERSION
#define PLENVOR_VERSION "2.0"
#endif

namespace plenvor {

namespace {

// --- The file -------------------------------------------------------------------------------

QString write_failure(const QString& path, const QString& reason) {
    return QStringLiteral("无法写入 PDF 文件：\n%1\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace

struct PdfWriter::Impl {
    QString path;
    std::optional<OutputFile> file;  // opened by the constructor
    // Pages are written to the file in order as they are encoded, on the caller's thread.
    std::optional<PdfFile> pdf;
    int pages_in_doc = 0;
    QString broken;  // why the file could not be written: every later call fails with it
    bool finished = false;

    // Encoding runs on worker threads.
    std::mutex mutex;
    std::condition_variable work_ready;
    std::condition_variable page_done;
    std::deque<std::pair<int, QImage>> queue;  // page index, page
    std::map<int, EncodedPage> encoded;        // finished, not yet in the document
    std::vector<QImage> spare;                 // pages whose encoding has finished
    int submitted = 0;
    int completed = 0;
    bool stopping = false;
    std::exception_ptr failure;        // the first encoding failure
    std::vector<std::thread> workers;  // none when no thread could be started
    int max_pending = 2;

    explicit Impl(const QString& p) : path(p) {}

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            work_ready.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            auto [index, page] = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            encode_one(lock, index, std::move(page));
            page_done.notify_all();
        }
    }

    // Encodes a page and files the result; `lock` (on `mutex`, not held) is taken to file it.
    void encode_one(std::unique_lock<std::mutex>& lock, int index, QImage page) {
        EncodedPage result;
        std::exception_ptr error;
        try {
            result = encode_page(page);
        } catch (const OutOfMemory&) {
            error = std::current_exception();
        } catch (const std::bad_alloc&) {
            error = std::make_exception_ptr(
                OutOfMemory("保存 PDF 第 " + std::to_string(index + 1) + " 页"));
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (!error)
            encoded.emplace(index, std::move(result));
        else if (!failure)
            failure = error;
        spare.push_back(std::move(page));
        ++completed;
    }

    void stop_workers() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            queue.clear();
        }
        work_ready.notify_all();
        for (auto& t : workers) t.join();
        workers.clear();
    }

    [[noreturn]] void fail(const QString& reason) {
        throw WriteError(write_failure(path, reason).toStdString());
    }

    // Qt's text for a failed write is often just "Unknown error"; the system's is kept instead.
    QString reason(int err) { return err ? system_reason(err) : file->device().errorString(); }

    // Memory running out passes on as it is; anything else becomes a WriteError naming the file.
    [[noreturn]] void rethrow_failure() {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const WriteError&) {
            throw;
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
        }
    }

    // Writes finished pages to the file in page order. Caller's thread only.
    void flush_encoded(std::unique_lock<std::mutex>& lock) {
        for (;;) {
            if (!broken.isEmpty()) throw WriteError(broken.toStdString());
            if (failure) rethrow_failure();
            auto it = encoded.find(pages_in_doc);
            if (it == encoded.end()) return;
            EncodedPage page = std::move(it->second);
            encoded.erase(it);
            lock.unlock();
            add_to_document(page);
            lock.lock();
        }
    }

    void add_to_document(const EncodedPage& page) {
        try {
            pdf->add_page(page);
        } catch (const PdfFile::FileWriteFailed& e) {
            broken = write_failure(path, reason(e.error));
        }
        if (!broken.isEmpty()) throw WriteError(broken.toStdString());
        ++pages_in_doc;
    }

    void write_document() {
        try {
            pdf->finish("Plenvor v" PLENVOR_VERSION);
        } catch (const PdfFile::FileWriteFailed& e) {
            fail(reason(e.error));
        }
        // A short write that the buffers hid shows up as a size mismatch once flushed.
        errno = 0;
        QFileDevice& device = file->device();
        if (!device.flush() || (!file->in_place() && device.size() != pdf->size()))
            fail(reason(errno));
        try {
            file->commit();
        } catch (const WriteError& e) {
            fail(QString::fromUtf8(e.what()));
        }
    }
};

PdfWriter::PdfWriter(const QString& path) : impl_(std::make_unique<Impl>(path)) {
    Impl& d = *impl_;
    // A regular file is written under a temporary name beside the target and renamed over it on
    // success, so a failure leaves an existing file as it was; a device or pipe in place.
    try {
        d.file.emplace(path);
    } catch (const WriteError& e) {
        d.fail(QString::fromUtf8(e.what()));
    }
    try {
        d.pdf.emplace(d.file->device());
    } catch (const PdfFile::FileWriteFailed& e) {
        d.fail(d.reason(e.error));
    }
    // A page takes about 25 ms to encode: four encoders keep up with the pages made on every
    // core of a large machine, while each holds its page (26 MB at 300 dpi), so no more.
    const int threads = std::clamp(usable_processors(), 1, 4);
    d.max_pending = threads;
    d.workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i) {
        std::thread worker = try_start_thread([&d] { d.work(); });
        if (!worker.joinable()) break;  // fewer workers; with none, add_page encodes itself
        d.workers.push_back(std::move(worker));
    }
}

PdfWriter::~PdfWriter() {
    Impl& d = *impl_;
    d.stop_workers();
    // An uncommitted output file removes its temporary file.
}

QImage PdfWriter::add_page(QImage page) {
    Impl& d = *impl_;
    if (d.finished) throw WriteError("PDF writer already finished");
    const QSize size = page.size();
    std::unique_lock lock(d.mutex);
    if (d.workers.empty()) {
        const int index = d.submitted++;
        lock.unlock();
        d.encode_one(lock, index, std::move(page));
    } else {
        d.queue.emplace_back(d.submitted++, std::move(page));
        d.work_ready.notify_one();
    }
    d.flush_encoded(lock);
    // Bound the pages in flight: the caller waits here rather than piling up 26 MB pages.
    while (d.submitted - d.completed > d.max_pending) {
        d.page_done.wait(lock);
        d.flush_encoded(lock);
    }
    while (!d.spare.empty()) {
        QImage buffer = std::move(d.spare.back());
        d.spare.pop_back();
        if (buffer.size() == size) return buffer;
    }
    return {};
}

QImage PdfWriter::reclaim_page() {
    Impl& d = *impl_;
    if (d.finished) throw WriteError("PDF writer already finished");
    std::unique_lock lock(d.mutex);
    d.flush_encoded(lock);
    while (d.spare.empty() && d.completed < d.submitted) {
        d.page_done.wait(lock);
        d.flush_encoded(lock);
    }
    if (d.spare.empty()) return {};
    QImage buffer = std::move(d.spare.back());
    d.spare.pop_back();
    return buffer;
}

void PdfWriter::finish() {
    Impl& d = *impl_;
    if (d.finished) throw WriteError("PDF writer already finished");
    {
        std::unique_lock lock(d.mutex);
        d.flush_encoded(lock);
        while (d.completed < d.submitted) {
            d.page_done.wait(lock);
            d.flush_encoded(lock);
        }
        d.flush_encoded(lock);
        d.spare.clear();
    }
    d.stop_workers();
    d.finished = true;
    if (d.pages_in_doc == 0) d.fail(QStringLiteral("没有可写入的页面"));
    d.write_document();
}

void save_pdf(const std::vector<QImage>& pages, const QString& path) {
    PdfWriter writer(path);
    for (const QImage& page : pages) writer.add_page(page);
    writer.finish();
}

void save_pdf(const PageSequence& pages, const QString& path) {
    PdfWriter writer(path);
    QImage buffer;
    for (int i = 0; i < pages.size(); ++i) {
        pages.make(i, buffer);
        buffer = writer.add_page(std::move(buffer));
    }
    buffer = QImage();
    writer.finish();
}

}  // namespace plenvor
