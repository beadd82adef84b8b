#include "io/png_fast.h"

#include <libdeflate.h>

#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/image_alloc.h"
#include "io/decoders.h"
#include "io/png_unfilter.h"
#include "io/source_import.h"

namespace plenvor {

namespace {

[[noreturn]] void damaged(const char* what) {
    throw ImportError(std::string("PNG 文件已损坏：") + what);
}

struct Chunk {
    const uchar* data;
    quint32 length;
    quint32 type;
};

constexpr quint32 chunk_type(const char (&t)[5]) {
    return quint32(uchar(t[0])) << 24 | quint32(uchar(t[1])) << 16 | quint32(uchar(t[2])) << 8 |
           quint32(uchar(t[3]));
}

// Walks the chunks of a PNG file, checking each length against the file and each CRC.
class ChunkReader {
  public:
    ChunkReader(const uchar* file, size_t size) : p_(file + 8), end_(file + size) {}

    bool at_end() const { return p_ == end_; }

    // Whether a whole chunk (header, data and CRC) is left in the file.
    bool complete_chunk_left() const {
        return end_ - p_ >= 12 && qFromBigEndian<quint32>(p_) <= quint32(end_ - p_ - 12);
    }

    Chunk next() {
        if (end_ - p_ < 12) damaged("数据提前结束");
        const quint32 length = qFromBigEndian<quint32>(p_);
        if (length > quint32(end_ - p_ - 12)) damaged("数据提前结束");
        const Chunk chunk{p_ + 8, length, qFromBigEndian<quint32>(p_ + 4)};
        const quint32 stored_crc = qFromBigEndian<quint32>(p_ + 8 + length);
        if (libdeflate_crc32(0, p_ + 4, length + 4) != stored_crc) damaged("校验和不符");
        p_ += 12 + size_t(length);
        return chunk;
    }

  private:
    const uchar* p_;
    const uchar* end_;
};

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor and one file buffer per thread, kept between calls: batch work decodes
// file after file on the same threads, and reusing the buffer saves touching fresh memory. A
// refused file releases the buffer: one damaged file must not pin its size on every thread.
libdeflate_decompressor* thread_decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    if (!d) throw std::bad_alloc();
    return d.get();
}

// Bytes whose contents last only for one file: fitting it to another size neither keeps nor
// clears them (every byte used is written first). An allocation more than a quarter larger
// than the new size is given back, so one big file does not stay on every thread, while the
// files of one scanner, which differ by a few percent, keep reusing theirs.
class ScratchBuffer {
  public:
    uchar* fit(size_t size) {
        if (size > capacity_ || size + size / 4 < capacity_) {
            release();
            data_ = std::make_unique_for_overwrite<uchar[]>(size);
            capacity_ = size;
        }
        size_ = size;
        return data_.get();
    }
    void release() {
        data_.reset();
        capacity_ = size_ = 0;
    }
    uchar* data() const { return data_.get(); }
    size_t size() const { return size_; }

  private:
    std::unique_ptr<uchar[]> data_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

ScratchBuffer& thread_file_buffer() {
    thread_local ScratchBuffer buffer;
    return buffer;
}

// Releases the thread's file buffer unless the decode it guards succeeded.
class ReleaseBufferOnFailure {
  public:
    ~ReleaseBufferOnFailure() {
        if (!done_) thread_file_buffer().release();
    }
    void done() { done_ = true; }

  private:
    bool done_ = false;
};

}  // namespace

std::optional<QImage> decode_png_fast(QIODevice& file) {
    ReleaseBufferOnFailure release;
    ScratchBuffer& data = thread_file_buffer();
    const qint64 size = file.size();
    if (size < 8) damaged("数据提前结束");
    data.fit(size_t(size));
    if (file.read(reinterpret_cast<char*>(data.data()), size) != size) damaged("无法读取文件");

    ChunkReader chunks(data.data(), data.size());
    const Chunk ihdr = chunks.next();
    if (ihdr.type != chunk_type("IHDR") || ihdr.length != 13) damaged("缺少文件头");
    const quint32 width = qFromBigEndian<quint32>(ihdr.data);
    const quint32 height = qFromBigEndian<quint32>(ihdr.data + 4);
    const int depth = ihdr.data[8], colour = ihdr.data[9], interlace = ihdr.data[12];
    if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) {
        release.done();
        return std::nullopt;
    }
    if (ihdr.data[10] != 0 || ihdr.data[11] != 0) damaged("未知的压缩或过滤方法");
    if (width == 0 || height == 0) damaged("图片尺寸为 0");
    const int bpp = colour == 2 ? 3 : 4;

    // The image data: the consecutive IDAT chunks, joined into one zlib stream by moving their
    // contents together inside the file buffer (each chunk is checked before it is moved over).
    uchar* stream = nullptr;
    size_t stream_size = 0;
    while (!chunks.at_end()) {
        // Once image data has begun, a cut-off chunk ends it; whether rows are missing is then
        // decided by inflating, as the end chunk itself carries no pixels.
        if (stream && !chunks.complete_chunk_left()) break;
        const Chunk c = chunks.next();
        if (c.type == chunk_type("IDAT")) {
            if (!stream) stream = const_cast<uchar*>(c.data);
            std::memmove(stream + stream_size, c.data, c.length);
            stream_size += c.length;
        } else if (stream || c.type == chunk_type("IEND")) {
            break;  // what follows the image data does not change the pixels
        }
    }
    if (!stream) damaged("没有图像数据");

    const size_t raw_size = size_t(height) * (size_t(width) * bpp + 1);
    // The whole image is inflated at once, into the image's own memory (a third more than the
    // image for RGBA), and unfiltered there. A very large image goes row by row through libpng
    // instead, which needs far less beside the image.
    constexpr size_t kFastPathMaxRaw = size_t(192) << 20;
    if (raw_size > kFastPathMaxRaw) {
        release.done();
        return std::nullopt;
    }
    const qsizetype stride = rgb888_stride(int(width));
    const size_t offset = png_in_place_offset(int(width), int(height), bpp, stride);
    QImage out = new_decode_target(int(width), int(height), offset + raw_size + 4);
    uchar* raw = out.bits() + offset;
    std::memset(raw + raw_size, 0, 4);  // the spare bytes, read, never used
    // Exactly raw_size bytes must come out: a short stream means image data is missing.
    if (libdeflate_zlib_decompress(thread_decompressor(), stream, stream_size, raw, raw_size,
                                   nullptr) != LIBDEFLATE_SUCCESS)
        damaged("图像数据不完整");
    unfilter_png_rows(raw, int(width), int(height), bpp, out);
    release.done();
    return out;
}

}  // namespace plenvor
