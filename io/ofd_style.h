#pragma once
// The graphic state of an OFD object: colours and line parameters, from the layer's drawing
// parameters, the object's own, and those they inherit through `Relative`. Internal to io/.
#include <optional>
#include <string>

#include "io/ofd_page.h"
#include "io/ofd_resources.h"

namespace plenvor::ofd {

struct Style {
    std::optional<Colour> fill, stroke;
    StrokeStyle line;
};

class StyleReader {
  public:
    // The maps and the default colour space are read as they are when asked, so they may be
    // filled after construction.
    StyleReader(const ResMap& draw_params, const ResMap& colour_spaces,
                const std::optional<std::string>& default_cs)
        : draw_params_(draw_params), colour_spaces_(colour_spaces), default_cs_(default_cs) {}

    // The object's style, over that of its layer's drawing parameter `layer_dp` (may be null).
    // Refuses a chain of drawing parameters that goes round.
    Style style_of(const XmlNode& o, const std::string* layer_dp) const;

    // A FillColor or StrokeColor element; nothing when it gives too few components.
    std::optional<Colour> colour(const XmlNode& c) const;

  private:
    void apply_draw_param(const std::string& id, Style& s, int chain) const;
    void apply_own(const XmlNode& n, Style& s) const;

    const ResMap& draw_params_;
    const ResMap& colour_spaces_;
    const std::optional<std::string>& default_cs_;
};

}  // namespace plenvor::ofd
