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

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "core/errors.h"
#include "core/geometry.h"
#include "core/thread_start.h"
#include "core/usable_processors.h"
#include "io/mupdf_context.h"
#include "io/output_file.h"
#include "io/page_encoding.h"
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

// MuPDF writes through this output into the output file. A failed write is remembered and turned
// into a MuPDF error, which unwinds pdf_write_document.
struct FileSink {
    QFileDevice* file;
    qint64 written = 0;
    bool failed = false;
    int error = 0;  // errno of the failed write, where the system gave one
};

void sink_write(fz_context* ctx, void* state, const void* data, size_t n) {
    auto* sink = static_cast<FileSink*>(state);
    errno = 0;
    const qint64 done = sink->file->write(static_cast<const char*>(data), qint64(n));
    if (done != qint64(n)) {
        sink->error = errno;
        sink->failed = true;
        fz_throw(ctx, FZ_ERROR_GENERIC, "write failed");
    }
    sink->written += done;
}

int64_t sink_tell(fz_context*, void* state) { return static_cast<FileSink*>(state)->written; }

// Up to 4 decimals and no trailing zeros: 595.2 rather than 595.2000.
QByteArray number(double value) {
    QByteArray s = QByteArray::number(value, 'f', 4);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

// Points for a length in page pixels: 2480 px -> "595.2".
QByteArray points(int pixels) { return number(px_to_pt(pixels)); }

// The operators that draw image `name` over the pixels `box` of a page `page_height` pixels
// high (PDF's y runs up from the bottom). Most such positions are not exact in binary, and
// renderers widen an image to every pixel it touches: an edge a hair outside its pixel
// boundary would take in the next row or column and stretch the image by one. Each edge is
// therefore drawn 1/1000 pt (1/240 px) inside its boundary, far more than the reader's
// rounding error and far less than what snaps it to the next pixel.
QByteArray draw_image(const QByteArray& name, const QRect& box, int page_height) {
    constexpr double kInset = 0.001;
    const double scale = px_to_pt(1);
    return "q " + number(box.width() * scale - 2 * kInset) + " 0 0 " +
           number(box.height() * scale - 2 * kInset) + ' ' + number(box.x() * scale + kInset) +
           ' ' + number((page_height - box.y() - box.height()) * scale + kInset) + " cm /" + name +
           " Do Q\n";
}

}  // namespace

struct PdfWriter::Impl {
    QString path;
    std::optional<OutputFile> file;  // opened by the constructor
    // MuPDF is used by the caller's thread only. The document holds every encoded page until
    // it is written, so its heap has no cap.
    MuPdfContext mu{MuPdfBudget::unlimited()};
    pdf_document* doc = nullptr;
    int pages_in_doc = 0;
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

    // Moves finished pages into the document in page order. Caller's thread only.
    void flush_encoded(std::unique_lock<std::mutex>& lock) {
        for (;;) {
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

    // The page, with each piece of content placed at its pixels; y runs up in PDF space.
    void add_to_document(const EncodedPage& page) {
        const QByteArray w = points(page.width), h = points(page.height);
        QByteArray content;
        for (size_t i = 0; i < page.pieces.size(); ++i)
            content += draw_image("Im" + QByteArray::number(qulonglong(i)), page.pieces[i].box,
                                  page.height);
        const fz_rect media = {0, 0, w.toFloat(), h.toFloat()};
        fz_buffer* contents = nullptr;
        pdf_obj* resources = nullptr;
        pdf_obj* page_obj = nullptr;
        const bool ok = mu.attempt([&](fz_context* ctx) {
            resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
            for (size_t i = 0; i < page.pieces.size(); ++i) {
                char name[32];  // no QByteArray here: a MuPDF error would skip its destructor
                std::snprintf(name, sizeof name, "Im%zu", i);
                pdf_dict_puts_drop(ctx, xobjects, name, add_image(ctx, page.pieces[i]));
            }
            contents = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(content.constData()),
                size_t(content.size()));
            page_obj = pdf_add_page(ctx, doc, media, 0, resources, contents);
            pdf_insert_page(ctx, doc, -1, page_obj);
        });
        fz_context* ctx = mu.get();
        pdf_drop_obj(ctx, page_obj);
        pdf_drop_obj(ctx, resources);
        fz_drop_buffer(ctx, contents);
        if (!ok) fail(QString::fromStdString(mu.error()));
        ++pages_in_doc;
    }

    // An image XObject holding the piece's stream as it is; returns a new reference to it.
    pdf_obj* add_image(fz_context* ctx, const EncodedPiece& piece) {
        pdf_obj* image = pdf_new_dict(ctx, doc, 8);
        fz_buffer* data = nullptr;
        pdf_obj* ref = nullptr;
        fz_try(ctx) {
            pdf_dict_put(ctx, image, PDF_NAME(Type), PDF_NAME(XObject));
            pdf_dict_put(ctx, image, PDF_NAME(Subtype), PDF_NAME(Image));
            pdf_dict_put_int(ctx, image, PDF_NAME(Width), piece.box.width());
            pdf_dict_put_int(ctx, image, PDF_NAME(Height), piece.box.height());
            pdf_dict_put(ctx, image, PDF_NAME(ColorSpace), PDF_NAME(DeviceRGB));
            pdf_dict_put_int(ctx, image, PDF_NAME(BitsPerComponent), 8);
            pdf_dict_put(ctx, image, PDF_NAME(Filter),
                         piece.codec == Codec::Jpeg ? PDF_NAME(DCTDecode) : PDF_NAME(FlateDecode));
            data = fz_new_buffer_from_copied_data(ctx, piece.data.data(), piece.data.size());
            ref = pdf_add_stream(ctx, doc, data, image, 1);  // stored as it is
        }
        fz_always(ctx) {
            fz_drop_buffer(ctx, data);
            pdf_drop_obj(ctx, image);
        }
        fz_catch(ctx) fz_rethrow(ctx);
        return ref;
    }

    void write_document() {
        FileSink sink{&file->device()};
        fz_output* out = nullptr;
        const bool ok = mu.attempt([&](fz_context* ctx) {
            pdf_obj* info = pdf_dict_put_dict(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), 2);
            pdf_dict_put_text_string(ctx, info, PDF_NAME(Producer), "Plenvor v" PLENVOR_VERSION);
            pdf_dict_put_text_string(ctx, info, PDF_NAME(Creator), "Plenvor v" PLENVOR_VERSION);
            out = fz_new_output(ctx, 64 * 1024, &sink, sink_write, nullptr, nullptr);
            out->tell = sink_tell;
            pdf_write_options opts = pdf_default_write_options;
            pdf_write_document(ctx, doc, out, &opts);
            fz_close_output(ctx, out);
        });
        fz_drop_output(mu.get(), out);
        if (sink.failed) fail(reason(sink.error));
        if (!ok) fail(QString::fromStdString(mu.error()));
        // A short write that the buffers hid shows up as a size mismatch once flushed.
        errno = 0;
        QFileDevice& device = file->device();
        if (!device.flush() || (!file->in_place() && device.size() != sink.written))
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
    if (!d.mu.attempt([&](fz_context* ctx) { d.doc = pdf_create_document(ctx); }))
        d.fail(QStringLiteral("无法创建 PDF 文档"));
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
    pdf_drop_document(d.mu.get(), d.doc);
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
