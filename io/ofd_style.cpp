// The graphic state of an OFD object, from drawing parameters and colour spaces.
#include "io/ofd_style.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "io/decoders.h"
#include "io/ofd_values.h"

namespace plenvor::ofd {

namespace {

// Links followed through Relative before the chain counts as circular: link 16 is still applied,
// link 17 is refused.
constexpr int kMaxDrawParamChain = 16;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Depth-first search in document order: a child's own Value comes before those of its descendants,
// and the attribute of `n` itself is not looked at. The depth limit bounds the recursion on deeply
// nested elements.
const std::string* first_value_below(const XmlNode& n, int depth = 0) {
    if (depth > 8) return nullptr;
    for (const XmlNode& c : n.children) {
        if (const std::string* v = c.attr("Value")) return v;
        if (const std::string* v = first_value_below(c, depth + 1)) return v;
    }
    return nullptr;
}

}  // namespace

// Later steps overwrite earlier ones, so the order is the precedence: layer parameter, then the
// object's parameter, then the object's own attributes.
Style StyleReader::style_of(const XmlNode& o, const std::string* layer_dp) const {
    Style s;
    if (layer_dp) apply_draw_param(*layer_dp, s, 0);
    if (const std::string* dp = o.attr("DrawParam")) apply_draw_param(*dp, s, 0);
    apply_own(o, s);
    return s;
}

void StyleReader::apply_draw_param(const std::string& id, Style& s, int chain) const {
    if (chain > kMaxDrawParamChain) refuse(QStringLiteral("OFD 绘制参数循环引用：%1").arg(qs(id)));
    const Res* dp = find(draw_params_, &id);
    // An ID that names no parameter leaves the style as it stands.
    if (!dp) return;
    // The base goes first so that this parameter's own values override what it inherits.
    if (const std::string* base = dp->node->attr("Relative")) apply_draw_param(*base, s, chain + 1);
    apply_own(*dp->node, s);
}

// Sets just what `n` gives in usable form; a missing or rejected value keeps what an earlier step
// put in `s`.
void StyleReader::apply_own(const XmlNode& n, Style& s) const {
    if (const auto w = number_attr(n, "LineWidth"); w && *w >= 0) s.line.width = float(*w);
    if (const std::string* join = n.attr("Join"))
        s.line.join = *join == "Round" ? 1 : *join == "Bevel" ? 2 : 0;
    if (const std::string* cap = n.attr("Cap"))
        s.line.cap = *cap == "Round" ? 1 : *cap == "Square" ? 2 : 0;
    if (const auto limit = number_attr(n, "MiterLimit"); limit && *limit > 0)
        s.line.miter = float(*limit);
    if (const auto offset = number_attr(n, "DashOffset")) s.line.dash_offset = float(*offset);
    if (const std::string* dash = n.attr("DashPattern")) {
        // A new pattern replaces the inherited one instead of extending it. Lengths lose their
        // sign, and those after the 32nd are dropped.
        s.line.dash.clear();
        for (double d : numbers(*dash))
            if (s.line.dash.size() < 32) s.line.dash.push_back(float(std::fabs(d)));
    }
    if (const XmlNode* c = n.child("FillColor"))
        if (const std::optional<Colour> fill = colour(*c)) s.fill = fill;
    if (const XmlNode* c = n.child("StrokeColor"))
        if (const std::optional<Colour> stroke = colour(*c)) s.stroke = stroke;
}

std::optional<Colour> StyleReader::colour(const XmlNode& c) const {
    std::string type = "RGB";
    int bits = 8;
    const XmlNode* palette = nullptr;
    const std::string* cs_id = c.attr("ColorSpace");
    if (!cs_id && default_cs_) cs_id = &*default_cs_;
    if (const Res* cs = find(colour_spaces_, cs_id)) {
        if (const std::string* t = cs->node->attr("Type")) type = *t;
        // Clamped while still a double, since converting a value outside int's range is undefined.
        bits = int(std::clamp(number_or(*cs->node, "BitsPerComponent", 8), 0.0, 64.0));
        palette = cs->node->child("Palette");
    }
    std::vector<double> v;
    if (const std::optional<double> index = number_attr(c, "Index"); index && palette) {
        // Entries count from 0, so an index of -1 or less matches none; `v` then stays empty and
        // no colour results.
        const auto want = static_cast<long long>(std::clamp(*index, -1.0, 1e15));
        long long i = 0;
        for (const XmlNode& cv : palette->children)
            if (cv.tag == "CV" && i++ == want) v = components(cv.text);
    } else if (const std::string* value = c.attr("Value")) {
        v = components(*value);
    } else if (const std::string* nested = first_value_below(c)) {
        v = components(*nested);  // a shading: its first colour stands for it
    }
    const size_t n = type == "GRAY" ? 1 : type == "CMYK" ? 4 : 3;
    if (v.size() < n) return std::nullopt;
    // The largest component value: 255 for 8 bits, 1 for 1 bit. Depths outside 1 to 16 are scaled
    // as 8 bits.
    const double max = bits >= 1 && bits <= 16 ? double((1 << bits) - 1) : 255.0;
    for (double& x : v) x = std::clamp(x / max, 0.0, 1.0);
    Colour out;
    if (n == 1) {
        out.rgb[0] = out.rgb[1] = out.rgb[2] = float(v[0]);
    } else if (n == 4) {
        // Each ink and black darken by multiplication: "0 255 0 51" at 8 bits scales to 0, 1, 0,
        // 0.2 and gives RGB 0.8, 0, 0.8.
        for (int i = 0; i < 3; ++i) out.rgb[i] = float((1 - v[size_t(i)]) * (1 - v[3]));
    } else {
        for (int i = 0; i < 3; ++i) out.rgb[i] = float(v[size_t(i)]);
    }
    // Alpha runs from 0 to 255 whatever the colour space's bit depth, and is opaque when absent.
    out.alpha = float(std::clamp(number_or(c, "Alpha", 255), 0.0, 255.0) / 255);
    return out;
}

}  // namespace plenvor::ofd
