// fontconfig queries and the mapped font files behind them (GDI and read fonts on Windows).
// Mapping instead of reading keeps a 20 MB CJK collection from being read for every page: only
// the glyphs drawn are paged in.
#include "io/ofd_fonts.h"

#ifdef _WIN32
#include "core/gdi_font.h"
#else
#include "core/fc_font.h"
#endif

#include <QFile>
#include <cctype>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace plenvor::ofd {

namespace {

bool contains_any(const std::string& s, std::initializer_list<const char*> words) {
    std::string lower = s;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : words)
        if (lower.find(w) != std::string::npos) return true;
    return false;
}

// The generic family standing in for a font that is not installed.
const char* generic_family(const std::string& names, bool serif, bool fixed_width) {
    if (fixed_width || contains_any(names, {"courier", "mono", "consolas", "等宽"}))
        return "monospace";
    if (contains_any(names, {"sans", "黑"})) return "sans-serif";
    if (serif || contains_any(names, {"宋", "song", "simsun", "仿宋", "fangsong", "楷", "kai", "明",
                                      "ming", "times", "roman", "serif"}))
        return "serif";
    return "sans-serif";
}

class FontFiles {
  public:
    std::optional<InstalledFont> match(const std::string& name, const std::string& family,
                                       const char* generic, bool bold) {
        const std::string key = name + '\n' + family + '\n' + generic + (bold ? "\nb" : "\n");
        std::lock_guard<std::mutex> lock(mutex_);
        if (const auto it = matches_.find(key); it != matches_.end()) return it->second;
        std::optional<InstalledFont> found = query(name, family, generic, bold);
        matches_.emplace(key, found);
        return found;
    }

  private:
#ifdef _WIN32
    // Windows has no fontconfig: the names themselves, then the usual Windows font of the
    // generic kind, then any Chinese font, all through GDI. The data is read, not mapped.
    std::optional<InstalledFont> query(const std::string& name, const std::string& family,
                                       const char* generic, bool bold) {
        std::vector<QString> names;
        for (const std::string& n : {name, family}) {
            if (n.empty()) continue;
            names.push_back(QString::fromStdString(n));
            for (const std::string& same : metric_equivalents(n))
                names.push_back(QString::fromStdString(same));
        }
        const std::string kind = generic;
        if (kind == "monospace") names.push_back(QStringLiteral("Courier New"));
        if (kind == "serif") names.push_back(QStringLiteral("SimSun"));
        names.push_back(QStringLiteral("Microsoft YaHei"));
        for (const QString& n : names)
            if (auto font = gdi::font_named(n, bold)) return keep(std::move(*font));
        if (auto font = gdi::chinese_font()) return keep(std::move(*font));
        return std::nullopt;
    }

    InstalledFont keep(gdi::FontBytes font) {
        const QByteArray& data = held_.emplace_back(std::move(font.data));
        return InstalledFont{reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                             font.index};
    }

    std::list<QByteArray> held_;
#else
    std::optional<InstalledFont> query(const std::string& name, const std::string& family,
                                       const char* generic, bool bold) {
        const std::optional<fc::FontFile> font =
            fc::best_match({{name, family, generic}, "zh-cn", false, bold});
        if (!font) return std::nullopt;
        return map(font->path, font->index);
    }

    std::optional<InstalledFont> map(const QString& path, int index) {
        auto it = files_.find(path);
        if (it == files_.end()) {
            Mapped m{std::make_unique<QFile>(path), nullptr};
            if (m.file->open(QIODevice::ReadOnly)) m.data = m.file->map(0, m.file->size());
            if (!m.data) return std::nullopt;
            it = files_.emplace(path, std::move(m)).first;
        }
        return InstalledFont{it->second.data, it->second.file->size(), index};
    }
#endif

    struct Mapped {
        std::unique_ptr<QFile> file;
        const unsigned char* data;
    };
    std::mutex mutex_;
    std::map<std::string, std::optional<InstalledFont>> matches_;
    std::map<QString, Mapped> files_;
};

FontFiles& font_files() {
    static FontFiles files;  // mappings live as long as the process: fonts may be in use
    return files;
}

}  // namespace

std::optional<InstalledFont> installed_font(const std::string& name, const std::string& family,
                                            bool bold, bool serif, bool fixed_width) {
    const char* generic = generic_family(name + ' ' + family, serif, fixed_width);
    if (auto font = font_files().match(name, family, generic, bold)) return font;
    return fallback_font(bold);
}

std::optional<InstalledFont> fallback_font(bool bold) {
    return font_files().match({}, {}, "sans-serif", bold);
}

std::vector<std::string> metric_equivalents(const std::string& name) {
    std::string key;  // lower case, letters only: "Times-Roman" -> "timesroman"
    for (const char c : name)
        if (std::isalpha(static_cast<unsigned char>(c)))
            key += char(std::tolower(static_cast<unsigned char>(c)));
    const auto starts = [&](const char* prefix) { return key.rfind(prefix, 0) == 0; };
    if (starts("helvetica") || starts("arial")) return {"Arial", "Liberation Sans", "Nimbus Sans"};
    if (starts("times")) return {"Times New Roman", "Liberation Serif", "Nimbus Roman"};
    if (starts("courier")) return {"Courier New", "Liberation Mono", "Nimbus Mono PS"};
    return {};
}

}  // namespace plenvor::ofd
