// "id": identity documents in the four slots, scaled 1:1, optionally turned, cropped and
// watermarked, laid out by the identity-document modes.
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/page_sink.h"
#include "core/errors.h"
#include "core/id_layout.h"
#include "core/image_alloc.h"
#include "idcard/crop_around.h"
#include "idcard/id_editor.h"
#include "idcard/quad_detect.h"
#include "io/batch_open.h"
#include "io/source_import.h"

namespace plenvor::cli {

namespace {

struct IdArgs {
    IdMode mode = start_mode<IdMode>();
    QString type = QStringLiteral("身份证");
    QString width_text, height_text;  // --size, read with the custom type only
    QString watermark;
    std::map<QString, int> angles;           // slot key -> degrees
    std::map<QString, QList<double>> crops;  // slot key -> x, y of tl, tr, bl, br
    bool auto_crop = false;                  // find the document in every slot without --crop
    OutputSpec out;
    QStringList files;  // one per slot, in order
};

// "1" to "4", or the slot key itself.
QString slot_key(const QString& k, const char* option) {
    const QStringList& keys = idcard::id_keys();
    if (keys.contains(k)) return k;
    bool ok = false;
    const int n = k.toInt(&ok);
    if (ok && n >= 1 && n <= keys.size()) return keys[n - 1];
    throw UsageError(std::string(option) + ": the slot is 1 to 4, not " + k.toStdString());
}

// False for text that reads as a number that is not finite ("nan", "inf", "1e999").
bool finite_unless_text(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return !ok || std::isfinite(v);
}

// The custom size as the fields gave it, when it is not what the documents get: a size the
// fields refuse is replaced by the default one, and a side under one page pixel becomes one.
std::optional<QString> custom_size_note(const idcard::DocType& type) {
    const auto w = idcard::read_mm(type.width_text), h = idcard::read_mm(type.height_text);
    const idcard::SizeMm used = type.crop_dims();
    const QString typed = QStringLiteral("%1 × %2 毫米").arg(type.width_text, type.height_text);
    if (!w || !h || *w != used.w || *h != used.h) {
        return QStringLiteral(
                   "自定义尺寸 %1不可用（每边须大于 0 且不超过 %2 毫米），改用 %3 × %4 毫米")
            .arg(typed)
            .arg(idcard::MAX_CUSTOM_MM)
            .arg(used.w)
            .arg(used.h);
    }
    if (mm2px(used.w) < 1 || mm2px(used.h) < 1) {
        const Size px = type.crop_px();
        return QStringLiteral("自定义尺寸 %1不足 1 像素的一边按 1 像素计，证件为 %2 × %3 像素")
            .arg(typed)
            .arg(px.w)
            .arg(px.h);
    }
    return std::nullopt;
}

// "K=VALUE" split at its first "=".
std::pair<QString, QString> keyed(const QString& value, const char* option) {
    const qsizetype eq = value.indexOf(u'=');
    if (eq < 0) throw UsageError(std::string(option) + " takes K=VALUE");
    return {slot_key(value.left(eq), option), value.mid(eq + 1)};
}

// "--size": either number may be anything, as in the size fields (what they refuse is
// replaced by the default size, and said so); only the shape is checked, and that a number is
// finite.
void read_size(const QString& value, IdArgs& parsed) {
    const QStringList parts = value.split(QRegularExpression(QStringLiteral("[x×X]")));
    if (parts.size() != 2) throw UsageError("--size takes WIDTHxHEIGHT in millimetres");
    for (const QString& part : parts)
        if (!finite_unless_text(part)) throw UsageError("--size takes finite numbers");
    parsed.width_text = parts[0];
    parsed.height_text = parts[1];
}

// "--angle K=DEGREES".
void read_angle(const QString& value, IdArgs& parsed) {
    const auto [key, degrees] = keyed(value, "--angle");
    bool ok = false;
    const int d = degrees.toInt(&ok);
    if (!ok) throw UsageError("--angle takes K=DEGREES in whole degrees");
    parsed.angles[key] = d;
}

// "--crop K=X1,Y1,X2,Y2,X3,Y3,X4,Y4".
void read_crop(const QString& value, IdArgs& parsed) {
    const auto [key, numbers] = keyed(value, "--crop");
    QList<double> coords;
    for (const QString& p : numbers.split(u',')) {
        bool ok = false;
        coords.append(p.trimmed().toDouble(&ok));
        if (!ok || !std::isfinite(coords.back()))
            throw UsageError("--crop takes K=X1,Y1,X2,Y2,X3,Y3,X4,Y4 in finite numbers");
    }
    if (coords.size() != 8) throw UsageError("--crop takes K=X1,Y1,X2,Y2,X3,Y3,X4,Y4");
    parsed.crops[key] = coords;
}

// Every option of id; the rows store into `parsed`.
OptionTable id_options(IdArgs& parsed) {
    const OptionTable options = {
        {"--mode", true, [&](const QString& v) { parsed.mode = parse_mode_option<IdMode>(v); }},
        {"--type", true,
         [&](const QString& v) {
             if (!idcard::type_list().contains(v))
                 throw UsageError("--type must be one of " +
                                  idcard::type_list().join(u'|').toStdString());
             parsed.type = v;
         }},
        {"--size", true, [&](const QString& v) { read_size(v, parsed); }},
        {"--watermark", true, [&](const QString& v) { parsed.watermark = v; }},
        {"--angle", true, [&](const QString& v) { read_angle(v, parsed); }},
        {"--crop", true, [&](const QString& v) { read_crop(v, parsed); }},
        {"--auto-crop", false, [&](const QString&) { parsed.auto_crop = true; }},
    };
    return options + output_options(parsed.out);
}

IdArgs parse_id_args(const QStringList& args) {
    IdArgs parsed;
    read_options(args, id_options(parsed), parsed.files);  // "" leaves a slot empty
    check_output(parsed.out);
    if (parsed.files.size() > idcard::id_keys().size())
        throw UsageError("id takes at most four slot files");
    for (const auto& [key, d] : parsed.angles)
        if (parsed.files.value(idcard::id_keys().indexOf(key)).isEmpty())
            throw UsageError("--angle for " + key.toStdString() + ", which has no file");
    for (const auto& [key, c] : parsed.crops)
        if (parsed.files.value(idcard::id_keys().indexOf(key)).isEmpty())
            throw UsageError("--crop for " + key.toStdString() + ", which has no file");
    return parsed;
}

QString point_text(QPointF p) {
    return QStringLiteral("(%1,%2)").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1);
}

// Finds the document in the slot's turned source and crops around it, adding to `notes` what
// was found and which corners were cut, in the form --crop takes; without a document the slot
// keeps its whole image.
void auto_crop(idcard::IdEditor& editor, const QString& key, QStringList& notes) {
    const QImage turned = editor.slot(key).turned_source();
    const std::optional<idcard::SourceQuadF> found =
        idcard::detect_document_quad(turned, editor.type());
    if (!found) {
        notes << QStringLiteral("%1: 未识别到证件，使用整张图片。").arg(key);
        return;
    }
    const idcard::SourceQuad crop =
        idcard::to_source_quad(idcard::crop_corners_around(*found, editor.type()), turned.size());
    notes << QStringLiteral("%1: 识别到证件角点 tl=%2 tr=%3 bl=%4 br=%5")
                 .arg(key, point_text(found->tl), point_text(found->tr), point_text(found->bl),
                      point_text(found->br));
    QStringList numbers;
    for (QPoint p : {crop.tl, crop.tr, crop.bl, crop.br})
        numbers << QString::number(p.x()) << QString::number(p.y());
    notes << QStringLiteral("%1: 裁剪角点 --crop %2=%3")
                 .arg(key, QString::number(idcard::id_keys().indexOf(key) + 1), numbers.join(u','));
    const FlowMessage refused = editor.crop_from_source(key, crop);
    if (refused.shown()) notes << QStringLiteral("%1: %2 使用整张图片。").arg(key, refused.text);
}

// Turns the slot's --crop corners, in source pixels of the turned source, into its crop; they
// take the same truncation and limits as corners mapped back from the canvas. Returns the
// warning that refuses them.
FlowMessage crop_slot(idcard::IdEditor& editor, const QString& key, const QList<double>& c) {
    const QSize size = editor.slot(key).turned_size();
    const idcard::SourceQuad quad{
        idcard::limit_to_source(c[0], c[1], size), idcard::limit_to_source(c[2], c[3], size),
        idcard::limit_to_source(c[4], c[5], size), idcard::limit_to_source(c[6], c[7], size)};
    return editor.crop_from_source(key, quad);
}

// The --type, and for the custom type the --size, saying when the size is not what the
// documents get.
void choose_type(idcard::DocType& type, const IdArgs& parsed) {
    type.choose(parsed.type);
    if (parsed.type != idcard::CUSTOM_TYPE || parsed.width_text.isNull()) return;
    type.width_text = parsed.width_text;
    type.height_text = parsed.height_text;
    if (const auto note = custom_size_note(type))
        print_err(QStringLiteral("plenvor-compose: ") + *note);
}

// The decoded photos waiting for their slot and being decoded, besides the one being made into
// its document: two photos decoded reduced; a full-size photo from a phone is decoded only when
// its slot comes (and, while the first is, the second).
constexpr size_t kPhotoBytesAhead = size_t(24) << 20;

// What the slots gave so far.
struct SlotResults {
    std::vector<QImage> documents;   // in slot order
    std::optional<QString> refused;  // the first slot's --crop that was refused
    QStringList notes;               // from --auto-crop
};

// Whether a slot's photo is only ever resized to the document, and so may be decoded reduced. A
// turn or a crop works in the photo's own pixels and needs all of them.
bool whole_photo(const IdArgs& parsed, const QString& key) {
    return !parsed.angles.contains(key) && !parsed.crops.contains(key) && !parsed.auto_crop;
}

// One slot's photo, decoded (`photo` takes it from the opener), turned and cropped as the options
// say, and made into the document its page shows, added to `results`; the photo is released
// before the next slot's is taken. A file that cannot be opened is said on stderr and returns
// false.
bool read_slot(idcard::IdEditor& editor, const QString& key, const QString& path,
               const std::function<QImage()>& photo, const IdArgs& parsed, Size target,
               SlotResults& results) {
    const auto angle = parsed.angles.find(key);
    const auto crop = parsed.crops.find(key);
    try {
        editor.set_source(key, path, photo());
    } catch (const std::exception& e) {
        print_err(open_failure_text(path, e));
        return false;
    }
    if (angle != parsed.angles.end()) editor.set_fine_rotation(key, angle->second);
    if (crop != parsed.crops.end()) {
        const FlowMessage message = crop_slot(editor, key, crop->second);
        if (message.shown() && !results.refused) results.refused = message.text;
    } else if (parsed.auto_crop && !results.refused) {
        auto_crop(editor, key, results.notes);
    }
    if (!results.refused)
        results.documents.push_back(
            id_page_document(editor.page_image(key), target, parsed.watermark));
    editor.clear(key);
    return true;
}

}  // namespace

int run_id_command(const QStringList& args) {
    const IdArgs parsed = parse_id_args(args);

    idcard::IdEditor editor;
    choose_type(editor.type(), parsed);

    // One slot at a time: its photo is turned and cropped, made into the document the page
    // shows, and released before the next is taken, while the next photos are decoded on other
    // cores, as many as kPhotoBytesAhead holds. What the slots say waits until every file is open
    // and every crop taken, as it would if all were read first: a file that cannot be opened is
    // reported alone.
    SlotResults results;
    const Size target = editor.type().crop_px();
    std::vector<int> filled;
    for (int i = 0; i < parsed.files.size(); ++i)
        if (!parsed.files[i].isEmpty()) filled.push_back(i);
    auto open_photo = [&](int n) {
        const int i = filled[size_t(n)];
        const QString& path = parsed.files[i];
        return whole_photo(parsed, idcard::id_keys()[i])
                   ? open_source_image(path, [target](QSize) { return QSize(target.w, target.h); })
                   : open_source_image(path);
    };
    auto photo_bytes = [](const QImage& photo) { return JobBytes{size_t(photo.sizeInBytes()), 0}; };
    {
        BatchOpener<QImage> photos(int(filled.size()), open_photo, photo_bytes, kPhotoBytesAhead);
        for (size_t n = 0; n < filled.size(); ++n) {
            const int i = filled[n];
            const auto photo = [&] { return photos.take(int(n)); };
            if (!read_slot(editor, idcard::id_keys()[i], parsed.files[i], photo, parsed, target,
                           results))
                return kFailed;
        }
    }
    if (results.refused) {
        print_err(*results.refused);
        return kNotEnoughInput;
    }
    for (const QString& note : results.notes) print_err(note);
    // The photos' memory is free but still held, where a page does not fit: handing it back
    // keeps the pages from adding to the photos' peak.
    release_unused_image_memory();

    // Pages are streamed to the output as they are laid out; the sink is made only once there
    // is a page, so a run without documents leaves nothing behind.
    std::unique_ptr<PageSink> sink;
    try {
        lay_out_id_pages(results.documents, parsed.mode, [&](QImage page) {
            if (!sink) sink = make_page_sink(parsed.out);
            const QImage buffer = sink->add(std::move(page));
            // Laying out an identity page takes a moment: waiting for the previous page's
            // buffer costs less than a fresh 26 MB page.
            return buffer.isNull() ? sink->reclaim() : buffer;
        });
    } catch (const UserInputError& e) {
        print_err(QString::fromUtf8(e.what()));
        return kNotEnoughInput;
    }
    return sink->finish();
}

QStringList id_option_names() {
    IdArgs unused;
    return option_names(id_options(unused));
}

}  // namespace plenvor::cli
