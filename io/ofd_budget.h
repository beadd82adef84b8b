#pragma once
// What reading one OFD document may cost, counted where the work is made. A package of a few
// kilobytes can name one template, composite unit or seal millions of times over, or hold one
// outline of millions of operators; the depth limits stop cycles, not such fan-out. Seals drawn
// as OFD count against the document they are stamped on. Internal to io/.
#include <QString>
#include <cstddef>

namespace plenvor::ofd {

class Budget {
  public:
    // Objects drawn or expanded: every page object, composite unit and template page used, every
    // annotation drawn.
    static constexpr long long kObjects = 100'000;
    // Operators of every outline and clip together.
    static constexpr long long kPathOperators = 4'000'000;
    // Clip areas on one object: each costs MuPDF a mask the size of what it covers.
    static constexpr int kClipsPerObject = 16;
    // Boxes one page's seals are stamped into.
    static constexpr int kStampBoxes = 64;
    // Bytes of the fonts, images and seal pictures the page holds at once.
    static constexpr long long kResourceBytes = 256LL << 20;
    // Bytes of text (UTF-8): each character becomes a glyph of its own.
    static constexpr long long kTextBytes = 4LL << 20;

    // Each spends what it names, and refuses the document (UnsafePackage, so that no part that
    // may fail alone swallows it) once the limit is passed. `via` says what made the objects.
    void objects(long long n, const QString& via);
    void path_operators(long long n);
    void clips(int n);
    void stamp_boxes(long long n);
    void resource_bytes(long long n, const QString& file);
    void text_bytes(long long n);

    // How many operators an outline may still have: one more than that trips path_operators().
    std::size_t path_operators_left() const;

  private:
    long long objects_ = 0, path_operators_ = 0, stamp_boxes_ = 0, resource_bytes_ = 0,
              text_bytes_ = 0;
};

}  // namespace plenvor::ofd
