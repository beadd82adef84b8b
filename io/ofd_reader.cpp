// Reading an OFD package into a Page: the document's structure, its resources, templates,
// annotations and seals, and the objects of each, in the order they are drawn.
#include <QString>
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include "io/decoders.h"
#include "io/ofd_budget.h"
#include "io/ofd_fonts.h"
#include "io/ofd_package.h"
#include "io/ofd_page.h"
#include "io/ofd_style.h"
#include "io/ofd_values.h"
#include "io/seal_der.h"

namespace plenvor::ofd {

namespace {

// Seals drawn as OFD may carry seals drawn as OFD; past this depth they are left out.
constexpr int kMaxSealDepth = 2;
// Page blocks and composite objects inside one another; deeper is taken for a cycle.
constexpr int kMaxNesting = 64;

QString qs(const std::string& s) { return QString::fromStdString(s); }

Path transformed(Path path, const Matrix& m) {
    auto apply = [&](float& x, float& y) {
        const double px = x, py = y;
        x = float(m.a * px + m.c * py + m.e);
        y = float(m.b * px + m.d * py + m.f);
    };
    for (PathOp& op : path) {
        if (op.kind == PathOp::Move || op.kind == PathOp::Line) apply(op.p[0], op.p[1]);
        if (op.kind == PathOp::Cubic)
            for (int i = 0; i < 6; i += 2) apply(op.p[i], op.p[i + 1]);
    }
    return path;
}

Colour black() { return Colour{}; }

// A glyph number as a font can hold one (0..65535); -1, no number, for any other value.
int glyph_number(double v) { return v >= 0 && v <= 65535 ? int(v) : -1; }

Colour with_alpha(Colour c, float alpha) {
    c.alpha *= alpha;
    return c;
}

class Reader {
  public:
    Reader(Package& package, Budget& budget, int depth)
        : pkg_(package), budget_(budget), depth_(depth) {}

    // The number of pages of document 1.
    int page_count() {
        const int n = int(page_entries(open_document()).size());
        if (n == 0) refuse(QStringLiteral("OFD 文件没有页面"));
        return n;
    }
    // After read(): the number of pages of the document.
    int document_pages() const { return document_pages_; }

    // Page `index` (0 the first) of document 1.
    Page read(int index) {
        const XmlNode& doc = open_document();
        load_document_resources();
        const std::vector<const XmlNode*> pages = page_entries(doc);
        if (pages.empty()) refuse(QStringLiteral("OFD 文件没有页面"));
        document_pages_ = int(pages.size());
        if (index < 0 || index >= int(pages.size()))
            refuse(QStringLiteral("OFD 文件只有 %1 页，没有第 %2 页")
                       .arg(pages.size())
                       .arg(index + 1));
        const int number = index + 1;
        const XmlNode& entry = *pages[size_t(index)];
        const std::string* id = entry.attr("ID");
        page_id_ = id ? *id : std::string();
        const std::string* loc = entry.attr("BaseLoc");
        if (!loc || loc->empty())
            refuse(QStringLiteral("OFD 第 %1 页没有指明内容（BaseLoc）").arg(number));
        const std::string page_path = pkg_.resolve(doc_path_, *loc);
        const XmlNode& page_xml = load(page_path);

        std::optional<Box> box;
        if (const XmlNode* area = page_xml.child("Area"))
            box = box_of(area->child_text("PhysicalBox"));
        if (!box && common_)
            if (const XmlNode* area = common_->child("PageArea"))
                box = box_of(area->child_text("PhysicalBox"));
        if (!box) refuse(QStringLiteral("OFD 第 %1 页没有页面尺寸（PhysicalBox）").arg(number));
        page_.x_mm = box->x, page_.y_mm = box->y, page_.w_mm = box->w, page_.h_mm = box->h;

        std::set<std::string> visiting;
        read_page_body(page_xml, page_path, visiting);
        read_annotations(doc);
        read_seals(*body_);
        return std::move(page_);
    }

  private:
    // OFD.xml and the document it names, with the document's shared resources. Only these and
    // the page asked for are read: the other pages' files are never opened.
    const XmlNode& open_document() {
        const XmlNode& ofd = load(pkg_.resolve({}, "OFD.xml"));
        if (ofd.tag != "OFD") refuse(QStringLiteral("OFD.xml 不是 OFD 文件的入口"));
        body_ = ofd.child("DocBody");
        if (!body_) refuse(QStringLiteral("OFD.xml 中没有文档（DocBody）"));
        const std::string root = body_->child_text("DocRoot");
        if (root.empty()) refuse(QStringLiteral("OFD.xml 没有指明文档（DocRoot）"));
        doc_path_ = pkg_.resolve("OFD.xml", root);
        const XmlNode& doc = load(doc_path_);
        common_ = doc.child("CommonData");
        return doc;
    }

    // Resources are read only for a page that is drawn, not for counting.
    void load_document_resources() {
        if (!common_) return;
        for (const XmlNode& c : common_->children)
            if ((c.tag == "PublicRes" || c.tag == "DocumentRes") && !c.text.empty())
                load_resources(pkg_.resolve(doc_path_, c.text));
        if (const std::string cs = common_->child_text("DefaultCS"); !cs.empty()) default_cs_ = cs;
    }

    static std::vector<const XmlNode*> page_entries(const XmlNode& doc) {
        std::vector<const XmlNode*> out;
        if (const XmlNode* pages = doc.child("Pages"))
            for (const XmlNode& c : pages->children)
                if (c.tag == "Page") out.push_back(&c);
        return out;
    }

    // Each file is parsed once, however often it is named.
    const XmlNode& load(const std::string& name) {
        if (const auto it = loaded_.find(name); it != loaded_.end()) return *it->second;
        files_.push_back(pkg_.read_xml(name));
        loaded_.emplace(name, &files_.back());
        return files_.back();
    }

    // A font, image or seal file's bytes, read once and counted against the budget.
    QByteArray read_resource(const std::string& path) {
        if (const auto it = resource_bytes_.find(path); it != resource_bytes_.end())
            return it->second;
        QByteArray bytes = pkg_.read(path);
        budget_.resource_bytes(bytes.size(), qs(path));
        resource_bytes_.emplace(path, bytes);
        return bytes;
    }

    // A part the document names but the page can do without (resources, templates,
    // annotations): drawn without it when the package lacks it, as other readers do.
    const XmlNode* load_if_present(const std::string& name) {
        return pkg_.has(name) ? &load(name) : nullptr;
    }

    void load_resources(const std::string& file) {
        if (!res_files_.insert(file).second) return;
        const XmlNode* found = load_if_present(file);
        if (!found) return;
        const XmlNode& res = *found;
        const std::string* base_loc = res.attr("BaseLoc");
        const std::string base =
            base_loc && !base_loc->empty() ? pkg_.resolve(file, *base_loc + "/_") : file;
        const std::pair<const char*, ResMap*> kinds[] = {
            {"Fonts", &fonts_},
            {"ColorSpaces", &colour_spaces_},
            {"DrawParams", &draw_params_},
            {"MultiMedias", &media_},
            {"CompositeGraphicUnits", &composites_},
        };
        for (const XmlNode& group : res.children)
            for (const auto& [tag, map] : kinds)
                if (group.tag == tag)
                    for (const XmlNode& r : group.children)
                        if (const std::string* rid = r.attr("ID"))
                            map->emplace(*rid, Res{&r, file, base});
    }

    // A file a resource names: from its BaseLoc folder, else from the resource file's folder.
    std::string locate(const Res& r, const std::string& loc) const {
        const std::string from_base = pkg_.resolve(r.base, loc);
        if (pkg_.has(from_base)) return from_base;
        const std::string from_file = pkg_.resolve(r.file, loc);
        return pkg_.has(from_file) ? from_file : std::string();
    }

    // A page or template page: its resources, its background templates, its layers, its
    // foreground templates.
    void read_page_body(const XmlNode& xml, const std::string& path,
                        std::set<std::string>& visiting) {
        for (const XmlNode& c : xml.children)
            if (c.tag == "PageRes" && !c.text.empty()) load_resources(pkg_.resolve(path, c.text));
        std::vector<std::pair<const XmlNode*, bool>> templates;  // template page, foreground
        for (const XmlNode& t : xml.children) {
            if (t.tag != "Template" || !common_) continue;
            const std::string* id = t.attr("TemplateID");
            for (const XmlNode& tp : common_->children) {
                const std::string* tp_id = tp.attr("ID");
                if (tp.tag != "TemplatePage" || !id || !tp_id || *tp_id != *id) continue;
                const std::string* z = t.attr("ZOrder");
                if (!z) z = tp.attr("ZOrder");
                templates.emplace_back(&tp, z && *z == "Foreground");
                break;
            }
        }
        for (const auto& [tp, foreground] : templates)
            if (!foreground) read_template(*tp, visiting);
        read_layers(xml);
        for (const auto& [tp, foreground] : templates)
            if (foreground) read_template(*tp, visiting);
    }

    void read_template(const XmlNode& tp, std::set<std::string>& visiting) {
        const std::string id = *tp.attr("ID");
        if (!visiting.insert(id).second)
            refuse(QStringLiteral("OFD 模板循环引用：模板 %1 引用了自身").arg(qs(id)));
        const std::string* loc = tp.attr("BaseLoc");
        if (!loc) refuse(QStringLiteral("OFD 模板 %1 没有指明内容（BaseLoc）").arg(qs(id)));
        const std::string path = pkg_.resolve(doc_path_, *loc);
        const QString outer = via_;
        via_ = QStringLiteral("模板 %1 被层层重复使用").arg(qs(id));
        budget_.objects(1, via_);
        if (const XmlNode* page = load_if_present(path)) read_page_body(*page, path, visiting);
        via_ = outer;
        visiting.erase(id);
    }

    void read_layers(const XmlNode& xml) {
        const XmlNode* content = xml.child("Content");
        if (!content) return;
        std::vector<const XmlNode*> layers;
        for (const XmlNode& l : content->children)
            if (l.tag == "Layer") layers.push_back(&l);
        auto rank = [](const XmlNode* l) {
            const std::string* type = l->attr("Type");
            return !type ? 1 : *type == "Background" ? 0 : *type == "Foreground" ? 2 : 1;
        };
        std::stable_sort(layers.begin(), layers.end(),
                         [&](const XmlNode* a, const XmlNode* b) { return rank(a) < rank(b); });
        for (const XmlNode* l : layers) read_objects(*l, Matrix{}, l->attr("DrawParam"), 0);
    }

    void read_objects(const XmlNode& container, const Matrix& parent, const std::string* layer_dp,
                      int depth) {
        if (depth > kMaxNesting) refuse(QStringLiteral("OFD 页面中的图元嵌套过深或循环引用"));
        for (const XmlNode& o : container.children) {
            if (o.tag == "PageBlock") {
                read_objects(o, parent, layer_dp, depth + 1);
                continue;
            }
            if (o.tag != "TextObject" && o.tag != "PathObject" && o.tag != "ImageObject" &&
                o.tag != "CompositeObject")
                continue;
            if (!bool_or(o, "Visible", true)) continue;
            budget_.objects(1, via_);
            const Box b = box_attr(o);
            const Matrix box_m = concat(translate(b.x, b.y), parent);
            const Matrix m = concat(matrix_attr(o, "CTM").value_or(Matrix{}), box_m);
            const float alpha = float(std::clamp(number_or(o, "Alpha", 255), 0.0, 255.0) / 255);
            if (o.tag == "CompositeObject") {
                const std::string* id = o.attr("ResourceID");
                if (const Res* r = find(composites_, id))
                    if (const XmlNode* content = r->node->child("Content")) {
                        const QString outer = via_;
                        via_ = QStringLiteral("复合图元 %1 被层层重复使用").arg(qs(*id));
                        read_objects(*content, m, layer_dp, depth + 1);
                        via_ = outer;
                    }
                continue;
            }
            Item item;
            item.clips = clips(o, box_m);
            const Style style = styles_.style_of(o, layer_dp);
            if (o.tag == "PathObject")
                read_path(o, m, style, alpha, item);
            else if (o.tag == "TextObject")
                read_text(o, m, style, alpha, item);
            else
                read_image(o, m, alpha, item);
        }
    }

    // The element's AbbreviatedData, its operators counted against the budget.
    Path outline(const XmlNode& n) {
        Path path = parse_abbreviated_data(n.child_text("AbbreviatedData"),
                                           budget_.path_operators_left() + 1);
        budget_.path_operators(qint64(path.size()));
        return path;
    }

    void read_path(const XmlNode& o, const Matrix& m, const Style& style, float alpha, Item& item) {
        PathItem p;
        p.path = outline(o);
        if (p.path.empty()) return;
        p.ctm = m;
        const std::string* rule = o.attr("Rule");
        p.even_odd = rule && (*rule == "Even-Odd" || *rule == "EvenOdd");
        if (bool_or(o, "Fill", false)) p.fill = with_alpha(style.fill.value_or(black()), alpha);
        if (bool_or(o, "Stroke", true))
            p.stroke = with_alpha(style.stroke.value_or(black()), alpha);
        if (!p.fill && !p.stroke) return;
        p.style = style.line;
        item.what = std::move(p);
        page_.items.push_back(std::move(item));
    }

    void read_text(const XmlNode& o, const Matrix& m, const Style& style, float alpha, Item& item) {
        TextItem t;
        t.size = float(number_or(o, "Size", 0));
        if (!(t.size > 0)) return;
        t.hscale = float(number_or(o, "HScale", 1));
        t.ctm = m;
        const Res* font = find(fonts_, o.attr("Font"));
        const bool font_bold = font && bool_or(*font->node, "Bold", false);
        const bool bold = font_bold || number_or(o, "Weight", 400) >= 700;
        t.italic = bool_or(o, "Italic", false) || (font && bool_or(*font->node, "Italic", false));
        bool embedded = false;
        t.font = font_index(font, o.attr("Font"), bold, embedded);
        t.embolden = bold && embedded && !font_bold;
        if (bool_or(o, "Fill", true)) t.fill = with_alpha(style.fill.value_or(black()), alpha);
        if (bool_or(o, "Stroke", false))
            t.stroke = with_alpha(style.stroke.value_or(black()), alpha);
        t.stroke_width = style.line.width;

        std::vector<std::pair<const XmlNode*, std::u32string>> codes;
        size_t total = 0;  // characters in the object
        for (const XmlNode& tc : o.children) {
            if (tc.tag != "TextCode") continue;
            budget_.text_bytes(qint64(tc.text.size()));
            codes.emplace_back(&tc, code_points(tc.text));
            total += codes.back().second.size();
        }
        // Glyph numbers by character index; a map reaches no further than the characters do.
        std::vector<int> glyph_at(total, -1);
        for (const XmlNode& cg : o.children) {
            if (cg.tag != "CGTransform") continue;
            const double limit = double(total);
            const auto pos = size_t(std::clamp(number_or(cg, "CodePosition", 0), 0.0, limit));
            const auto count = size_t(std::clamp(number_or(cg, "CodeCount", 1), 1.0, limit));
            const std::vector<double> glyphs = numbers(cg.child_text("Glyphs"));
            for (size_t k = 0; k < count && pos + k < total; ++k)
                glyph_at[pos + k] = k < glyphs.size() ? glyph_number(glyphs[k]) : -2;
        }

        size_t index = 0;
        float y = 0;
        for (const auto& [tc_node, chars] : codes) {
            const XmlNode& tc = *tc_node;
            if (chars.empty()) continue;
            const std::optional<double> x0 = number_attr(tc, "X");
            if (const std::optional<double> y0 = number_attr(tc, "Y")) y = float(*y0);
            const std::vector<double> dx = deltas(tc.attr("DeltaX"), chars.size() - 1);
            const std::vector<double> dy = deltas(tc.attr("DeltaY"), chars.size() - 1);
            for (size_t i = 0; i < chars.size(); ++i, ++index) {
                Glyph g;
                g.unicode = chars[i];
                if (i == 0) {
                    g.placement = x0 || t.glyphs.empty() ? Glyph::At : Glyph::AfterAdvance;
                    g.x = float(x0.value_or(0));
                } else {
                    g.placement = i - 1 < dx.size() ? Glyph::AfterPrevious : Glyph::AfterAdvance;
                    g.x = i - 1 < dx.size() ? float(dx[i - 1]) : 0;
                    if (i - 1 < dy.size()) y += float(dy[i - 1]);
                }
                g.y = y;
                g.gid = glyph_at[index];
                t.glyphs.push_back(g);
            }
        }
        if (t.glyphs.empty()) return;
        item.what = std::move(t);
        page_.items.push_back(std::move(item));
    }

    void read_image(const XmlNode& o, const Matrix& m, float alpha, Item& item) {
        const Res* media = find(media_, o.attr("ResourceID"));
        if (!media) return;
        const std::string file = media->node->child_text("MediaFile");
        const std::string path = file.empty() ? std::string() : locate(*media, file);
        if (path.empty()) return;  // drawn without the picture
        auto [it, fresh] = image_index_.emplace(path, int(page_.images.size()));
        if (fresh) page_.images.push_back(read_resource(path));
        item.what = ImageItem{it->second, m, alpha};
        page_.items.push_back(std::move(item));
    }

    // The font for a text object: the embedded file when there is one (an installed font of
    // the same name stands by in case it does not load), else the installed font of that name.
    int font_index(const Res* font, const std::string* id, bool bold, bool& embedded) {
        const std::string key = (id ? *id : std::string()) + (bold ? "\nb" : "\n");
        if (const auto it = font_index_.find(key); it != font_index_.end()) {
            embedded = page_.fonts[size_t(it->second)].embedded;
            return it->second;
        }
        FontSource source;
        std::string name, family;
        bool serif = false, fixed = false;
        if (font) {
            const XmlNode& f = *font->node;
            name = f.attr("FontName") ? *f.attr("FontName") : std::string();
            family = f.attr("FamilyName") ? *f.attr("FamilyName") : std::string();
            serif = bool_or(f, "Serif", false);
            fixed = bool_or(f, "FixedWidth", false);
            if (const std::string file = f.child_text("FontFile"); !file.empty()) {
                const std::string path = locate(*font, file);
                if (!path.empty()) {
                    source.bytes = read_resource(path);
                    source.embedded = true;
                }
            }
        }
        if (const std::optional<InstalledFont> installed =
                installed_font(name, family, bold, serif, fixed)) {
            source.mapped = installed->data;
            source.mapped_size = installed->size;
            source.index = installed->index;
        }
        embedded = source.embedded;
        const int index = source.embedded || source.mapped ? int(page_.fonts.size()) : -1;
        if (index >= 0) page_.fonts.push_back(std::move(source));
        font_index_.emplace(key, index);
        return index;
    }

    // Clips: each Clip is the union of its areas, and all of them apply. Their coordinates
    // are from the object's Boundary, placed by each area's own CTM.
    std::vector<Clip> clips(const XmlNode& o, const Matrix& box_m) {
        std::vector<Clip> out;
        const XmlNode* clips = o.child("Clips");
        if (!clips) return out;
        budget_.clips(int(std::count_if(clips->children.begin(), clips->children.end(),
                                        [](const XmlNode& c) { return c.tag == "Clip"; })));
        for (const XmlNode& c : clips->children) {
            if (c.tag != "Clip") continue;
            Clip clip;
            for (const XmlNode& area : c.children) {
                const XmlNode* path = area.tag == "Area" ? area.child("Path") : nullptr;
                if (!path) continue;
                const Matrix am = concat(matrix_attr(area, "CTM").value_or(Matrix{}), box_m);
                const Path p = transformed(outline(*path), am);
                clip.path.insert(clip.path.end(), p.begin(), p.end());
            }
            if (!clip.path.empty()) out.push_back(std::move(clip));
        }
        return out;
    }

    void read_annotations(const XmlNode& doc) {
        const std::string loc = doc.child_text("Annotations");
        if (loc.empty()) return;
        const std::string path = pkg_.resolve(doc_path_, loc);
        const XmlNode* list = load_if_present(path);
        if (!list) return;
        std::set<std::string> annotation_files;
        for (const XmlNode& p : list->children) {
            const std::string* id = p.attr("PageID");
            if (p.tag != "Page" || !id || *id != page_id_) continue;
            const std::string file = p.child_text("FileLoc");
            if (file.empty()) continue;
            const std::string file_path = pkg_.resolve(path, file);
            if (!annotation_files.insert(file_path).second) continue;  // named again: drawn once
            const XmlNode* annots = load_if_present(file_path);
            if (!annots) continue;
            for (const XmlNode& a : annots->children) {
                if (a.tag != "Annot" || !bool_or(a, "Visible", true)) continue;
                if (const XmlNode* appearance = a.child("Appearance")) {
                    budget_.objects(1, QStringLiteral("注释"));
                    const Box b = box_attr(*appearance);
                    read_objects(*appearance, translate(b.x, b.y), nullptr, 0);
                }
            }
        }
    }

    // Seals are drawn when they can be; a seal that cannot be read leaves the page without
    // it. Only an unsafe package is refused.
    void read_seals(const XmlNode& body) {
        const std::string loc = body.child_text("Signatures");
        if (loc.empty()) return;
        try {
            const std::string path = pkg_.resolve("OFD.xml", loc);
            const XmlNode& list = load(path);
            for (const XmlNode& s : list.children) {
                const std::string* base = s.attr("BaseLoc");
                if (s.tag != "Signature" || !base) continue;
                try {
                    read_signature(pkg_.resolve(path, *base));
                } catch (const UnsafePackage&) {
                    throw;
                } catch (const ImportError&) {
                }
            }
        } catch (const UnsafePackage&) {
            throw;
        } catch (const ImportError&) {
        }
    }

    void read_signature(const std::string& path) {
        if (!signatures_.insert(path).second) return;  // listed twice: stamped once
        const XmlNode& sig = load(path);
        const XmlNode* info = sig.child("SignedInfo");
        if (!info) return;
        std::vector<Box> boxes;
        for (const XmlNode& stamp : info->children) {
            const std::string* page = stamp.attr("PageRef");
            if (stamp.tag != "StampAnnot" || (page && !page_id_.empty() && *page != page_id_))
                continue;
            const Box b = box_attr(stamp);
            if (b.w > 0 && b.h > 0) boxes.push_back(b);
        }
        if (boxes.empty()) return;
        budget_.stamp_boxes(qint64(boxes.size()));
        std::optional<SealPicture> picture;
        if (const std::string value = sig.child_text("SignedValue"); !value.empty())
            picture = seal_picture(read_resource(pkg_.resolve(path, value)));
        if (!picture)
            if (const XmlNode* seal = info->child("Seal"))
                if (const std::string file = seal->child_text("BaseLoc"); !file.empty())
                    picture = seal_picture(read_resource(pkg_.resolve(path, file)));
        if (!picture) return;
        // The picture is decoded, or its OFD read, once, and placed into every box.
        const std::optional<Item> seal = seal_item(*picture);
        if (!seal) return;
        for (const Box& b : boxes) {
            Item item = *seal;
            const Matrix box{b.w, 0, 0, b.h, b.x, b.y};
            std::visit(
                [&](auto& what) {
                    if constexpr (requires { what.ctm; }) what.ctm = concat(what.ctm, box);
                },
                item.what);
            page_.items.push_back(std::move(item));
        }
    }

    // The seal's picture drawn into the unit square; nothing when it cannot be drawn.
    std::optional<Item> seal_item(const SealPicture& picture) {
        Item item;
        if (!picture.data.startsWith("PK\x03\x04")) {
            page_.images.push_back(picture.data);
            item.what = ImageItem{int(page_.images.size()) - 1, Matrix{}, 1};
            return item;
        }
        if (depth_ >= kMaxSealDepth) return std::nullopt;
        Package seal(pkg_.context(), picture.data);
        auto nested = std::make_unique<Page>(read_page(seal, budget_, 0, depth_ + 1));
        if (!(nested->w_mm > 0) || !(nested->h_mm > 0)) return std::nullopt;
        const Matrix ctm = concat(translate(-nested->x_mm, -nested->y_mm),
                                  scale(1 / nested->w_mm, 1 / nested->h_mm));
        page_.nested.push_back(std::move(nested));
        item.what = NestedItem{int(page_.nested.size()) - 1, ctm};
        return item;
    }

    Package& pkg_;
    Budget& budget_;
    const int depth_;
    QString via_ = QStringLiteral("页面中的图元");  // what is being expanded, for the reason
    Page page_;
    std::string page_id_;
    int document_pages_ = 0;
    std::string doc_path_;
    const XmlNode* body_ = nullptr;
    const XmlNode* common_ = nullptr;
    std::deque<XmlNode> files_;  // every XML file read; resources point into them
    std::map<std::string, const XmlNode*> loaded_;
    std::map<std::string, QByteArray> resource_bytes_;
    std::set<std::string> signatures_;
    std::set<std::string> res_files_;
    ResMap fonts_, colour_spaces_, draw_params_, media_, composites_;
    std::optional<std::string> default_cs_;
    StyleReader styles_{draw_params_, colour_spaces_, default_cs_};
    std::map<std::string, int> font_index_;
    std::map<std::string, int> image_index_;
};

}  // namespace

Page read_page(Package& package, Budget& budget, int index, int depth, int* document_pages) {
    Reader reader(package, budget, depth);
    Page page = reader.read(index);
    if (document_pages) *document_pages = reader.document_pages();
    return page;
}

int page_count(Package& package) {
    Budget budget;
    return Reader(package, budget, 0).page_count();
}

}  // namespace plenvor::ofd
