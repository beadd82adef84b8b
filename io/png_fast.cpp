#include "io/png_fast.h"

#include <libdeflate.h>

#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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
    explicit ChunkReader(const QByteArray& file)
        : p_(reinterpret_cast<const uchar*>(file.constData()) + 8),
          end_(reinterpret_cast<const uchar*>(file.constData()) + file.size()) {}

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

// One decompressor and one inflate buffer per thread, kept between calls: batch work decodes
// file after file on the same threads, and reusing the buffer saves touching fresh memory.
libdeflate_decompressor* thread_decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    if (!d) throw std::bad_alloc();
    return d.get();
}

std::vector<uchar>& thread_buffer() {
    thread_local std::vector<uchar> buffer;
    return buffer;
}

inline uchar paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// Reverses one row's filter in place. `prior` is the previous unfiltered row (zeros for the
// first), `bpp` the bytes per pixel.
template <int bpp>
void unfilter_row(int filter, uchar* row, const uchar* prior, size_t n) {
    switch (filter) {
        case 0: return;
        case 1:
            for (size_t i = bpp; i < n; ++i) row[i] = uchar(row[i] + row[i - bpp]);
            return;
        case 2:
            for (size_t i = 0; i < n; ++i) row[i] = uchar(row[i] + prior[i]);
            return;
        case 3:
            for (size_t i = 0; i < bpp; ++i) row[i] = uchar(row[i] + (prior[i] >> 1));
            for (size_t i = bpp; i < n; ++i)
                row[i] = uchar(row[i] + ((row[i - bpp] + prior[i]) >> 1));
            return;
        case 4:
            for (size_t i = 0; i < bpp; ++i) row[i] = uchar(row[i] + prior[i]);
            for (size_t i = bpp; i < n; ++i)
                row[i] = uchar(row[i] + paeth(row[i - bpp], prior[i], prior[i - bpp]));
            return;
        default: damaged("未知的行过滤方式");
    }
}

template <int bpp>
void unfilter_into(const uchar* raw, int width, int height, QImage& out) {
    const size_t n = size_t(width) * bpp;
    std::vector<uchar> zeros(n, 0);
    std::vector<uchar> rows(bpp == 3 ? 0 : 2 * n);  // RGBA: current and prior row
    const uchar* prior = zeros.data();
    for (int y = 0; y < height; ++y) {
        const uchar* src = raw + size_t(y) * (n + 1);
        uchar* row = bpp == 3 ? out.scanLine(y) : rows.data() + (y & 1) * n;
        std::memcpy(row, src + 1, n);
        unfilter_row<bpp>(src[0], row, prior, n);
        if constexpr (bpp == 4) {
            uchar* rgb = out.scanLine(y);
            for (int x = 0; x < width; ++x) std::memcpy(rgb + 3 * x, row + 4 * x, 3);
        }
        prior = row;
    }
}

}  // namespace

std::optional<QImage> decode_png_fast(const QByteArray& data) {
    ChunkReader chunks(data);
    const Chunk ihdr = chunks.next();
    if (ihdr.type != chunk_type("IHDR") || ihdr.length != 13) damaged("缺少文件头");
    const quint32 width = qFromBigEndian<quint32>(ihdr.data);
    const quint32 height = qFromBigEndian<quint32>(ihdr.data + 4);
    const int depth = ihdr.data[8], colour = ihdr.data[9], interlace = ihdr.data[12];
    if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) return std::nullopt;
    if (ihdr.data[10] != 0 || ihdr.data[11] != 0) damaged("未知的压缩或过滤方法");
    if (width == 0 || height == 0) damaged("图片尺寸为 0");
    const int bpp = colour == 2 ? 3 : 4;

    // The image data: consecutive IDAT chunks, gathered into one zlib stream.
    std::vector<Chunk> idat;
    while (!chunks.at_end()) {
        // Once image data has begun, a cut-off chunk ends it; whether rows are missing is then
        // decided by inflating, as the end chunk itself carries no pixels.
        if (!idat.empty() && !chunks.complete_chunk_left()) break;
        const Chunk c = chunks.next();
        if (c.type == chunk_type("IDAT")) {
            idat.push_back(c);
        } else if (!idat.empty() || c.type == chunk_type("IEND")) {
            break;  // what follows the image data does not change the pixels
        }
    }
    if (idat.empty()) damaged("没有图像数据");
    QByteArray joined;
    const uchar* stream = idat.front().data;
    size_t stream_size = idat.front().length;
    if (idat.size() > 1) {
        for (const Chunk& c : idat) joined.append(reinterpret_cast<const char*>(c.data), c.length);
        stream = reinterpret_cast<const uchar*>(joined.constData());
        stream_size = size_t(joined.size());
    }

    const size_t raw_size = size_t(height) * (size_t(width) * bpp + 1);
    std::vector<uchar>& raw = thread_buffer();
    if (raw.size() < raw_size) raw.resize(raw_size);
    // Exactly raw_size bytes must come out: a short stream means image data is missing.
    if (libdeflate_zlib_decompress(thread_decompressor(), stream, stream_size, raw.data(),
                                   raw_size, nullptr) != LIBDEFLATE_SUCCESS)
        damaged("图像数据不完整");

    QImage out(int(width), int(height), QImage::Format_RGB888);
    if (out.isNull()) throw std::bad_alloc();
    if (bpp == 3)
        unfilter_into<3>(raw.data(), int(width), int(height), out);
    else
        unfilter_into<4>(raw.data(), int(width), int(height), out);
    return out;
}

}  // namespace plenvor
