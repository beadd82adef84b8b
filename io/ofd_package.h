#pragma once
// The files of an OFD package (a ZIP archive) and the XML inside them. Internal to io/.
#include <QByteArray>
#include <QString>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/source_import.h"

struct fz_archive;

namespace plenvor {
class MuPdfContext;
}

namespace plenvor::ofd {

// A package refused whatever part the fault is found in: an entry that expands too far, a
// location that leaves the package. Parts that may fail alone (a seal) let it through.
class UnsafePackage : public ImportError {
  public:
    using ImportError::ImportError;
};

// One XML element, namespace prefixes dropped from its tag and attribute names.
struct XmlNode {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string text;  // the element's own character data, concatenated
    std::vector<XmlNode> children;

    // The attribute's value; nullptr when absent.
    const std::string* attr(std::string_view name) const;
    // The first child element with this tag; nullptr when there is none.
    const XmlNode* child(std::string_view tag) const;
    // The child's text with surrounding white space trimmed; "" when there is no such child.
    std::string child_text(std::string_view tag) const;
};

// A ZIP entry is refused when it expands beyond this many bytes, and a package when all it
// made us read does.
inline constexpr qint64 MAX_ENTRY_BYTES = qint64(256) << 20;
inline constexpr qint64 MAX_PACKAGE_BYTES = qint64(1) << 30;

// An open package. Names are package paths: '/'-separated, from the package root, without a
// leading '/'. Every function throws ImportError with the reason; none is thread-safe.
class Package {
  public:
    // Opens the OFD file at `path`, or the package held in `bytes` (a seal's own OFD). Refuses
    // what is not a ZIP archive.
    Package(MuPdfContext& mu, const QString& path);
    Package(MuPdfContext& mu, QByteArray bytes);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // The entry a location in `from` (a package path of a file) refers to: absolute when it
    // starts with '/', otherwise relative to the folder of `from`. Tolerates '\\', "./" and
    // letter-case differences, and a relative location that was meant from the root. Throws
    // UnsafePackage for one that leaves the package. When nothing matches, the name as written is
    // returned.
    std::string resolve(const std::string& from, std::string_view loc) const;

    bool has(const std::string& name) const;

    // The entry's bytes. Refuses a missing or damaged entry; throws UnsafePackage for one
    // beyond MAX_ENTRY_BYTES.
    QByteArray read(const std::string& name);

    // The entry parsed as XML; refuses a missing entry and malformed XML.
    XmlNode read_xml(const std::string& name);

    MuPdfContext& context() const { return mu_; }

  private:
    void open(void* stream);  // takes the fz_stream
    std::string find(const std::string& normalised) const;

    MuPdfContext& mu_;
    QByteArray bytes_;  // the archive of a package opened from memory
    fz_archive* archive_ = nullptr;
    std::map<std::string, std::string> entries_;  // lower-cased normalised name -> ZIP name
    std::map<std::string, std::string> exact_;    // normalised name -> ZIP name
    qint64 read_total_ = 0;
};

}  // namespace plenvor::ofd
