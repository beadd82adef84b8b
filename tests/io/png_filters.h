#pragma once
// PNG's row filters as an encoder applies them, for tests that undo them.
#include <QByteArray>
#include <cstdlib>

namespace plenvor::test {

inline int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One row as a PNG encoder writes it: the filter byte, then each byte minus its prediction.
inline QByteArray filtered_row(int filter, const QByteArray& row, const QByteArray& prior,
                               int bpp) {
    QByteArray out(1, char(filter));
    for (int i = 0; i < row.size(); ++i) {
        const int a = i >= bpp ? uchar(row[i - bpp]) : 0;
        const int b = uchar(prior[i]);
        const int c = i >= bpp ? uchar(prior[i - bpp]) : 0;
        const int predicted = filter == 1   ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                              : filter == 4 ? paeth(a, b, c)
                                            : 0;
        out.append(char(uchar(row[i]) - predicted));
    }
    return out;
}

}  // namespace plenvor::test
