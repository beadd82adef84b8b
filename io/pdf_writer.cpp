#include "pdf_writer.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/errors.h"
#include "core/image_ops.h"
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

// The pages added and not yet encoded, at most: two A4 pages at 300 dpi, whose pieces keep four
// encoders busy. The same on every machine, so the writer's memory does not grow with the cores.
constexpr size_t kPageBytesInFlight = size_t(64) << 20;

struct PdfWriter::Impl {
    QString path;
    std::optional<OutputFile> file;  // opened by the constructor
    // Pages are written to the file in order as they are encoded, on the caller's thread.
    std::optional<PdfFile> pdf;
    int pages_in_doc = 0;
    QString broken;  // why the file could not be written: every later call fails with it
    bool finished = false;

    // Encoding runs on worker threads, a piece of content at a time, so that the few pages in
    // flight keep every encoder busy.
    struct PageJob {
        int index = 0;
        QImage page;  // the caller's buffer, handed back once every piece is encoded
        size_t bytes = 0;
        QImage rgb;  // the page as RGB888: the same image when it is one already
        std::vector<QRect> boxes;
        std::vector<EncodedPiece> pieces;
        size_t pieces_left = 0;
        std::exception_ptr error;
    };
    struct Task {
        std::shared_ptr<PageJob> job;
        int piece = -1;  // -1: find the page's content boxes first
    };
    std::mutex mutex;
    std::condition_variable work_ready;
    std::condition_variable page_done;
    std::deque<Task> queue;              // in page order, each page's pieces in order
    std::map<int, EncodedPage> encoded;  // finished, not yet in the file
    std::vector<QImage> spare;           // pages whose encoding has finished
    int submitted = 0;
    int completed = 0;
    size_t bytes_in_flight = 0;  // of the pages added and not yet encoded
    bool stopping = false;
    std::exception_ptr failure;        // the first encoding failure
    std::vector<std::thread> workers;  // none when no thread could be started

    explicit Impl(const QString& p) : path(p) {}

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            work_ready.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            run_next(lock);
        }
    }

    // Runs the first task of the queue (not empty; `lock` held, and held again on return).
    void run_next(std::unique_lock<std::mutex>& lock) {
        Task task = std::move(queue.front());
        queue.pop_front();
        PageJob& job = *task.job;
        lock.unlock();
        std::exception_ptr error;
        EncodedPiece piece;
        try {
            if (task.piece < 0) {
                job.rgb = to_rgb888(job.page);
                job.boxes = content_boxes(job.rgb);
                job.pieces.resize(job.boxes.size());
            } else {
                piece = encode_piece(job.rgb, job.boxes[size_t(task.piece)]);
            }
        } catch (const OutOfMemory&) {
            error = std::current_exception();
        } catch (const std::bad_alloc&) {
            error = std::make_exception_ptr(
                OutOfMemory("保存 PDF 第 " + std::to_string(job.index + 1) + " 页"));
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !job.error) job.error = error;
        if (task.piece < 0 && !error && !job.boxes.empty()) {
            job.pieces_left = job.boxes.size();
            // Before the later pages' tasks: the earliest page is the one the file waits for.
            auto at = std::find_if(queue.begin(), queue.end(),
                                   [&](const Task& t) { return t.job->index > job.index; });
            for (size_t i = 0; i < job.boxes.size(); ++i)
                at = std::next(queue.insert(at, Task{task.job, int(i)}));
            work_ready.notify_all();
            return;
        }
        if (task.piece >= 0) job.pieces[size_t(task.piece)] = std::move(piece);
        if (task.piece < 0 || --job.pieces_left == 0) complete(job);
    }

    // Files a page whose pieces are all done (`mutex` held) and hands its buffer back.
    void complete(PageJob& job) {
        if (job.error) {
            if (!failure) failure = job.error;
        } else {
            encoded.emplace(
                job.index, EncodedPage{job.page.width(), job.page.height(), std::move(job.pieces)});
        }
        job.rgb = QImage();
        spare.push_back(std::move(job.page));
        bytes_in_flight -= job.bytes;
        ++completed;
        page_done.notify_all();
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
    // core of a large machine.
    const int threads = std::clamp(usable_processors(), 1, 4);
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
    auto job = std::make_shared<Impl::PageJob>();
    job->bytes = size_t(page.sizeInBytes());
    if (page.format() != QImage::Format_RGB888)
        job->bytes += size_t(page.width()) * page.height() * 3;
    job->page = std::move(page);
    std::unique_lock lock(d.mutex);
    job->index = d.submitted++;
    d.bytes_in_flight += job->bytes;
    d.queue.push_back(Impl::Task{std::move(job)});
    if (d.workers.empty()) {
        while (!d.queue.empty()) d.run_next(lock);
    } else {
        d.work_ready.notify_one();
    }
    d.flush_encoded(lock);
    // The caller waits here rather than piling up pages, each 26 MB at 300 dpi.
    while (d.submitted - d.completed > 1 && d.bytes_in_flight > kPageBytesInFlight) {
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
