#include "pdf_writer.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <zlib.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "core/errors.h"
#include "core/geometry.h"
#include "core/image_ops.h"
#include "core/thread_start.h"
#include "io/jpeg_codec.h"
#include "io/mupdf_context.h"
#include "io/system_reason.h"

#ifndef PLENVOR_VERSION
#define PLENVOR_VERSION "2.0"
#endif

namespace plenvor {

namespace {

// --- Page encoding --------------------------------------------------------------------------
//
// Pages are scans and photographs pasted on white paper. Lossless compression of scanner noise
// is slow and large (several MB and seconds per page), so photographic pages go out as JPEG
// without chroma subsampling (red seals and coloured text keep their edges). Quality 85 keeps
// typical scanned pages above 42 dB PSNR at about 1.5 times the size of a quality-75,
// subsampled export; noisier pages get a higher quality, chosen so that each page stays above
// 40 dB. Pages that are mostly flat colour (nearly empty, drawn rather than scanned) are smaller
// as Flate and then stay lossless.
//
// Both decisions come from a sample of the page: bands of 16 rows spread over it, 1/16 of the
// rows. The bands start on multiples of 16 rows, so their JPEG blocks are exactly those of the
// full page and the sample's PSNR is the PSNR of those blocks.

constexpr int kJpegQualities[] = {85, 90, 95};
constexpr double kTargetPsnr = 41.0;  // on the sample; the page target is 40 dB
constexpr int kFlateLevel = 6;

enum class Codec { Jpeg, Flate };

struct EncodedPage {
    int width = 0;
    int height = 0;
    Codec codec = Codec::Jpeg;
    std::vector<unsigned char> data;
};

std::vector<unsigned char> jpeg_encode(const std::vector<const uchar*>& rows, int width,
                                       int quality) {
    try {
        return jpeg_encode_rgb(rows.data(), width, int(rows.size()), quality);
    } catch (const std::runtime_error& e) {
        throw WriteError(std::string("JPEG 编码失败：") + e.what());
    }
}

double jpeg_psnr(const std::vector<unsigned char>& data, const std::vector<const uchar*>& rows,
                 int width) {
    const size_t row_bytes = size_t(width) * 3;
    std::vector<unsigned char> decoded(row_bytes * rows.size());
    if (!jpeg_decode_rgb(data, decoded.data(), row_bytes)) return 0;
    double sum = 0;
    for (size_t y = 0; y < rows.size(); ++y) {
        const unsigned char* a = rows[y];
        const unsigned char* b = decoded.data() + row_bytes * y;
        qint64 row_sum = 0;
        for (size_t i = 0; i < row_bytes; ++i) {
            const int d = int(a[i]) - int(b[i]);
            row_sum += d * d;
        }
        sum += double(row_sum);
    }
    const double mse = sum / double(row_bytes * rows.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<unsigned char> flate_encode(const std::vector<const uchar*>& rows, int width,
                                        int level) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) throw WriteError("Flate 编码失败：内存不足");
    const uLong row_bytes = uLong(width) * 3;
    std::vector<unsigned char> data(deflateBound(&z, row_bytes * rows.size()));
    z.next_out = data.data();
    z.avail_out = uInt(data.size());
    for (size_t y = 0; y < rows.size(); ++y) {
        z.next_in = const_cast<Bytef*>(rows[y]);
        z.avail_in = uInt(row_bytes);
        const int flush = y + 1 == rows.size() ? Z_FINISH : Z_NO_FLUSH;
        if (deflate(&z, flush) == Z_STREAM_ERROR) break;
    }
    data.resize(z.total_out);
    deflateEnd(&z);
    return data;
}

struct Plan {
    Codec codec = Codec::Jpeg;
    int quality = kJpegQualities[0];
};

Plan plan_page(const QImage& img) {
    constexpr int band = 16, step = 256;
    const int w = img.width();
    std::vector<const uchar*> sample;
    for (int y0 = 0; y0 < img.height(); y0 += step)
        for (int y = y0; y < std::min(y0 + band, img.height()); ++y)
            sample.push_back(img.constScanLine(y));

    // Fine detail gains from a higher quality; strong grain does not (it is lost at any
    // quality short of nearly lossless, at several times the size), so stop climbing when a
    // step gains less than 1 dB.
    Plan plan;
    std::vector<unsigned char> jpeg = jpeg_encode(sample, w, kJpegQualities[0]);
    double psnr = jpeg_psnr(jpeg, sample, w);
    for (size_t i = 1; i < std::size(kJpegQualities) && psnr < kTargetPsnr; ++i) {
        std::vector<unsigned char> better = jpeg_encode(sample, w, kJpegQualities[i]);
        const double gained = jpeg_psnr(better, sample, w);
        if (gained - psnr < 1.0) break;
        plan.quality = kJpegQualities[i];
        jpeg = std::move(better);
        psnr = gained;
    }

    // Scanner and camera noise make neighbouring pixels differ almost everywhere; such pages
    // never deflate well, so skip the Flate estimate for them.
    qint64 same = 0;
    for (const uchar* row : sample)
        for (int x = 1; x < w; ++x) same += std::memcmp(row + 3 * x, row + 3 * (x - 1), 3) == 0;
    const qint64 pairs = qint64(sample.size()) * std::max(w - 1, 1);
    if (same * 4 < pairs * 3) return plan;

    // Level 1 on the sample; the real level 6 comes out some 7 % smaller.
    const double flate = double(flate_encode(sample, w, 1).size()) * 0.93;
    if (flate < double(jpeg.size())) plan.codec = Codec::Flate;
    return plan;
}

std::vector<const uchar*> all_rows(const QImage& img) {
    std::vector<const uchar*> rows(size_t(img.height()));
    for (int y = 0; y < img.height(); ++y) rows[size_t(y)] = img.constScanLine(y);
    return rows;
}

EncodedPage encode_page(const QImage& page) {
    const QImage img = to_rgb888(page);
    EncodedPage out;
    out.width = img.width();
    out.height = img.height();
    const Plan plan = plan_page(img);
    out.codec = plan.codec;
    const auto rows = all_rows(img);
    out.data = plan.codec == Codec::Jpeg ? jpeg_encode(rows, out.width, plan.quality)
                                         : flate_encode(rows, out.width, kFlateLevel);
    return out;
}

// --- The file -------------------------------------------------------------------------------

QString write_failure(const QString& path, const QString& reason) {
    return QStringLiteral("无法写入 PDF 文件：\n%1\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// MuPDF writes through this output into the QSaveFile. A failed write is remembered and turned
// into a MuPDF error, which unwinds pdf_write_document.
struct FileSink {
    QSaveFile* file;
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

// Points with up to 4 decimals and no trailing zeros: 2480 px -> "595.2".
QByteArray points(int pixels) {
    QByteArray s = QByteArray::number(pixels * 72.0 / DPI, 'f', 4);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

}  // namespace

struct PdfWriter::Impl {
    QString path;
    QSaveFile file;
    MuPdfContext mu;  // MuPDF is used by the caller's thread only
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

    explicit Impl(const QString& p) : path(p), file(p) {}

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
    QString reason(int err) const { return err ? system_reason(err) : file.errorString(); }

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

    void add_to_document(const EncodedPage& page) {
        const QByteArray w = points(page.width), h = points(page.height);
        const QByteArray content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
        const fz_rect box = {0, 0, w.toFloat(), h.toFloat()};
        fz_buffer* data = nullptr;
        fz_buffer* contents = nullptr;
        pdf_obj* image = nullptr;
        pdf_obj* ref = nullptr;
        pdf_obj* resources = nullptr;
        pdf_obj* page_obj = nullptr;
        const bool ok = mu.attempt([&](fz_context* ctx) {
            image = pdf_new_dict(ctx, doc, 8);
            pdf_dict_put(ctx, image, PDF_NAME(Type), PDF_NAME(XObject));
            pdf_dict_put(ctx, image, PDF_NAME(Subtype), PDF_NAME(Image));
            pdf_dict_put_int(ctx, image, PDF_NAME(Width), page.width);
            pdf_dict_put_int(ctx, image, PDF_NAME(Height), page.height);
            pdf_dict_put(ctx, image, PDF_NAME(ColorSpace), PDF_NAME(DeviceRGB));
            pdf_dict_put_int(ctx, image, PDF_NAME(BitsPerComponent), 8);
            pdf_dict_put(ctx, image, PDF_NAME(Filter),
                         page.codec == Codec::Jpeg ? PDF_NAME(DCTDecode) : PDF_NAME(FlateDecode));
            data = fz_new_buffer_from_copied_data(ctx, page.data.data(), page.data.size());
            ref = pdf_add_stream(ctx, doc, data, image, 1);  // stored as it is

            resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
            pdf_dict_puts(ctx, xobjects, "Im0", ref);
            contents = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(content.constData()),
                size_t(content.size()));
            page_obj = pdf_add_page(ctx, doc, box, 0, resources, contents);
            pdf_insert_page(ctx, doc, -1, page_obj);
        });
        fz_context* ctx = mu.get();
        pdf_drop_obj(ctx, page_obj);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, image);
        fz_drop_buffer(ctx, contents);
        fz_drop_buffer(ctx, data);
        if (!ok) fail(QString::fromStdString(mu.error()));
        ++pages_in_doc;
    }

    void write_document() {
        FileSink sink{&file};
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
        if (!file.flush() || file.size() != sink.written) fail(reason(errno));
        errno = 0;
        if (!file.commit()) fail(reason(errno));
    }
};

PdfWriter::PdfWriter(const QString& path) : impl_(std::make_unique<Impl>(path)) {
    Impl& d = *impl_;
    // Written under a temporary name beside the target and renamed over it on success, so a
    // failure leaves an existing file as it was.
    if (!d.file.open(QIODevice::WriteOnly)) d.fail(d.file.errorString());
    if (!d.mu.attempt([&](fz_context* ctx) { d.doc = pdf_create_document(ctx); }))
        d.fail(QStringLiteral("无法创建 PDF 文档"));
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 2u));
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
    // An uncommitted QSaveFile removes its temporary file.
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

}  // namespace plenvor
