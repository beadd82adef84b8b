#pragma once
// Small OFD packages that make the reader do enormous work: fan-out through templates and
// composite units, repetition of seals, annotations, glyph maps, clips and path operators,
// attributes by the hundred thousand, images at the size limit. Written by the tests on the fly
// and by make_hostile_ofd for measuring time and memory by hand.
#include <QByteArray>
#include <vector>

namespace plenvor::test {

struct HostileOfd {
    const char* name;    // a file name, with its extension
    const char* reason;  // part of the refusal it must get; null: it opens
    QByteArray zip;
};

std::vector<HostileOfd> hostile_ofds();

}  // namespace plenvor::test
