// How well the corner detector finds cards: runs it over synthetic photos with known corners
// and reports the share found to within one millimetre, and how often it claims a card on
// photos without one.
//
// "Within 1 mm": each found corner, taken back onto the card's plane through the card's true
// perspective, lies at most 1 mm of the card from the true corner, for all four corners. At
// 300 dpi that is 11.8 pixels of the printed card.
//
//   measure_detection [--register] [--hard] [--cards N] [--empty N] [--first SEED]
//                     [--write DIR] [--misses DIR]
//   measure_detection [--register] --read DIR [--misses DIR]
//
// The set: N card photos from seed SEED on (default 300 from 1000), then N photos without a
// card (default 150). Most are 4000 x 3000, one in ten 3000 x 4000, some smaller
// (photo_size()). --register measures square-cornered register pages of 150 x 115 mm instead
// of cards. --hard draws the desks from the hard ones (checks, stripes, white paper, light
// wood, dark grain, printed forms) instead of the everyday ones. --write also saves every
// photo (the generator's own JPEG file, so reading it back gives the same pixels) with
// DIR/truth.tsv: the true corners and the card's perspective. --read measures such a folder
// without generating it again. --misses saves a reduced view of every miss with the true
// corners in green and the found ones in red. Results are given per desk and card colour.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <map>

#include "idcard/crop_around.h"
#include "idcard/quad_detect.h"
#include "synthetic/card_photos.h"

using namespace plenvor;

namespace {

QSize photo_size(uint32_t seed) {
    static const QSize sizes[] = {{4000, 3000}, {4000, 3000}, {4000, 3000}, {4000, 3000},
                                  {4000, 3000}, {3264, 2448}, {3000, 4000}, {2000, 1500},
                                  {1600, 1200}, {1280, 960}};
    return sizes[seed % 10];
}

QString file_name(uint32_t seed) { return QStringLiteral("%1.jpg").arg(seed, 4, 10, QChar('0')); }

// ---- The set on disk ----------------------------------------------------------------------

void write_truth_header(QTextStream& out) {
    out << "file\tcard";
    for (const char* c : {"tl", "tr", "bl", "br"}) out << '\t' << c << "_x\t" << c << "_y";
    for (int i = 0; i < 9; ++i) out << "\th" << i;
    out << "\tsurface\tdark\ttilt\trotation\tpx_per_mm\n";
}

void write_truth(QTextStream& out, const QString& name, const synthetic::CardPhoto& p) {
    out << name << '\t' << (p.corners ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        out << '\t' << (p.corners ? (*p.corners)[i].x() : 0) << '\t'
            << (p.corners ? (*p.corners)[i].y() : 0);
    for (double h : p.photo_to_card) out << '\t' << h;
    out << '\t' << synthetic::surface_name(p.surface) << '\t' << int(p.dark_card) << '\t'
        << p.tilt_deg << '\t' << p.rotation_deg << '\t' << p.px_per_mm << '\n';
}

std::optional<synthetic::CardPhoto> read_truth(const QString& dir, const QString& line) {
    const QStringList f = line.split(u'\t');
    if (f.size() < 24) return std::nullopt;
    synthetic::CardPhoto p;
    p.image = QImage(QDir(dir).filePath(f[0])).convertToFormat(QImage::Format_RGB888);
    if (f[1] == QLatin1String("1")) {
        std::array<QPointF, 4> c;
        for (int i = 0; i < 4; ++i)
            c[i] = QPointF(f[2 + 2 * i].toDouble(), f[3 + 2 * i].toDouble());
        p.corners = c;
    }
    for (int i = 0; i < 9; ++i) p.photo_to_card[i] = f[10 + i].toDouble();
    p.surface = synthetic::surface_named(f[19]).value_or(synthetic::Surface::table);
    p.dark_card = f[20] == QLatin1String("1");
    p.tilt_deg = f[21].toDouble();
    p.rotation_deg = f[22].toDouble();
    p.px_per_mm = f[23].toDouble();
    return p;
}

// ---- Measuring ------------------------------------------------------------------------------

struct Tally {
    int photos = 0, within = 0, missed = 0;
};

void draw_cross(QPainter& p, QPointF c, QColor colour) {
    p.setPen(QPen(colour, 2));
    p.drawLine(c - QPointF(8, 8), c + QPointF(8, 8));
    p.drawLine(c - QPointF(8, -8), c + QPointF(8, -8));
}

void save_miss(const QString& dir, const QString& name, const synthetic::CardPhoto& photo,
               const std::optional<idcard::SourceQuadF>& found) {
    const double s = 1600.0 / std::max(photo.image.width(), photo.image.height());
    QImage view =
        photo.image.scaled(photo.image.size() * s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    QPainter p(&view);
    if (photo.corners)
        for (QPointF c : *photo.corners) draw_cross(p, c * s, Qt::green);
    if (found)
        for (QPointF c : {found->tl, found->tr, found->bl, found->br})
            draw_cross(p, c * s, Qt::red);
    p.end();
    view.save(QDir(dir).filePath(name), "JPG", 85);
}

// ---- How 1:1 the crop is --------------------------------------------------------------------
//
// The crop warp maps its corners bilinearly, not in perspective. For the crop corners around
// the true outline, the place in the crop (millimetres of the crop) of the card's corners and
// side midpoints against their 1:1 place, 2 mm in from the crop's edges.

QPointF photo_of(const std::array<double, 9>& h_inv, QPointF card_mm) {
    // Invert photo -> card by the adjugate: only the ratio matters.
    const double* m = h_inv.data();
    const double a[9] = {
        m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const double x = card_mm.x(), y = card_mm.y();
    const double w = a[6] * x + a[7] * y + a[8];
    return {(a[0] * x + a[1] * y + a[2]) / w, (a[3] * x + a[4] * y + a[5]) / w};
}

// (u, v) in 0..1 with the bilinear map of `q` at (u, v) equal to `p`, by Newton's method.
QPointF bilinear_inverse(const idcard::SourceQuadF& q, QPointF p) {
    double u = 0.5, v = 0.5;
    for (int i = 0; i < 20; ++i) {
        const QPointF f =
            (1 - u) * (1 - v) * q.tl + u * (1 - v) * q.tr + (1 - u) * v * q.bl + u * v * q.br - p;
        const QPointF du = (1 - v) * (q.tr - q.tl) + v * (q.br - q.bl);
        const QPointF dv = (1 - u) * (q.bl - q.tl) + u * (q.br - q.tr);
        const double det = du.x() * dv.y() - du.y() * dv.x();
        u -= (f.x() * dv.y() - f.y() * dv.x()) / det;
        v -= (du.x() * f.y() - du.y() * f.x()) / det;
    }
    return {u, v};
}

// The document measured: ID-1 cards, or with --register register pages.
struct Document {
    idcard::SizeMm nominal{85.5, 53.9};
    idcard::SizeMm crop{89.5, 57.9};
    double corner_radius_mm = 3.18;
};

double crop_distortion_mm(const synthetic::CardPhoto& photo, const Document& doc) {
    const auto& c = *photo.corners;
    const idcard::SourceQuadF around =
        idcard::crop_corners_around({c[0], c[1], c[2], c[3]}, doc.nominal, doc.crop);
    const double w = doc.nominal.w, h = doc.nominal.h;
    const QPointF margin((doc.crop.w - w) / 2, (doc.crop.h - h) / 2);
    double worst = 0;
    for (QPointF m : {QPointF(0, 0), QPointF(w, 0), QPointF(0, h), QPointF(w, h), QPointF(w / 2, 0),
                      QPointF(w, h / 2), QPointF(w / 2, h), QPointF(0, h / 2)}) {
        const QPointF uv = bilinear_inverse(around, photo_of(photo.photo_to_card, m));
        const QPointF in_crop(uv.x() * doc.crop.w, uv.y() * doc.crop.h);
        const QPointF off = in_crop - (m + margin);
        worst = std::max(worst, std::hypot(off.x(), off.y()));
    }
    return worst;
}

class Measurement {
  public:
    Measurement(Document doc, QString miss_dir) : doc_(doc), miss_dir_(std::move(miss_dir)) {}

    void add(const QString& name, const synthetic::CardPhoto& photo) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<idcard::SourceQuadF> found =
            idcard::detect_document_quad(photo.image, doc_.nominal);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (photo.image.size() == QSize(4000, 3000)) ms_4000_ += ms, ++runs_4000_;

        bool good;
        double worst = -1;
        if (photo.corners) {
            if (found) {
                const QPointF got[4] = {found->tl, found->tr, found->bl, found->br};
                for (int i = 0; i < 4; ++i)
                    worst = std::max(worst, photo.corner_error_mm(i, got[i]));
                worst_.push_back(worst);
            }
            good = found && worst <= 1.0;
            distortion_.push_back(crop_distortion_mm(photo, doc_));
            for (Tally* t : {&cards_, &by_kind_[synthetic::surface_name(photo.surface)],
                             &by_kind_[photo.dark_card ? "dark card" : "light card"]}) {
                ++t->photos;
                t->within += good;
                t->missed += !found;
            }
        } else {
            good = !found;
            for (Tally* t : {&empty_, &empty_by_kind_[synthetic::surface_name(photo.surface)]}) {
                ++t->photos;
                t->within += good;
            }
        }
        const QString result = !found ? QStringLiteral("not found")
                               : worst < 0
                                   ? QStringLiteral("found")
                                   : QStringLiteral("worst corner %1 mm").arg(worst, 0, 'f', 2);
        std::printf("%s %dx%d %-4s %6.1f ms  %s  %s\n", qPrintable(name), photo.image.width(),
                    photo.image.height(), good ? "ok" : "MISS", ms, qPrintable(result),
                    qPrintable(photo.describe()));
        std::fflush(stdout);
        if (!good && !miss_dir_.isEmpty()) save_miss(miss_dir_, name, photo, found);
    }

    void report() {
        std::sort(worst_.begin(), worst_.end());
        auto pct = [&](double q) {
            return worst_.empty() ? 0.0 : worst_[size_t(q * double(worst_.size() - 1))];
        };
        auto share = [](const Tally& t) { return 100.0 * t.within / std::max(1, t.photos); };
        std::printf(
            "\ncard photos: %d, all four corners within 1 mm: %d (%.1f %%), not found: %d\n",
            cards_.photos, cards_.within, share(cards_), cards_.missed);
        for (const auto& [kind, t] : by_kind_)
            std::printf("  %-11s %3d photos, %5.1f %% within 1 mm, %d not found\n",
                        qPrintable(kind), t.photos, share(t), t.missed);
        std::printf("worst corner of found cards: median %.2f mm, 95th percentile %.2f mm\n",
                    pct(0.5), pct(0.95));
        std::sort(distortion_.begin(), distortion_.end());
        if (!distortion_.empty())
            std::printf(
                "bilinear crop warp around the true outline: card corners and side "
                "midpoints off their 1:1 place by at most %.2f mm (median photo), %.2f mm "
                "(95th percentile), %.2f mm (worst)\n",
                distortion_[distortion_.size() / 2],
                distortion_[size_t(0.95 * double(distortion_.size() - 1))], distortion_.back());
        std::printf("photos without a card: %d, \"not found\": %d (%.1f %%)\n", empty_.photos,
                    empty_.within, share(empty_));
        for (const auto& [kind, t] : empty_by_kind_)
            std::printf("  %-11s %3d photos, %5.1f %% \"not found\"\n", qPrintable(kind), t.photos,
                        share(t));
        if (runs_4000_)
            std::printf(
                "mean detection time at 4000 x 3000 here: %.1f ms (the timing that counts "
                "is bench_detect's)\n",
                ms_4000_ / runs_4000_);
    }

  private:
    Document doc_;
    QString miss_dir_;
    Tally cards_, empty_;
    std::map<QString, Tally> by_kind_, empty_by_kind_;
    std::vector<double> worst_, distortion_;
    double ms_4000_ = 0;
    int runs_4000_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int cards = 300, empty = 150;
    uint32_t first = 1000;
    QString write_dir, read_dir, miss_dir;
    Document doc;
    QStringList args = app.arguments();
    if (args.removeAll(QStringLiteral("--register")) > 0) doc = {{150, 115}, {155, 120}, 0};
    const bool hard = args.removeAll(QStringLiteral("--hard")) > 0;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& value = args[i + 1];
        if (args[i] == QLatin1String("--cards"))
            cards = value.toInt();
        else if (args[i] == QLatin1String("--empty"))
            empty = value.toInt();
        else if (args[i] == QLatin1String("--first"))
            first = value.toUInt();
        else if (args[i] == QLatin1String("--write"))
            write_dir = value;
        else if (args[i] == QLatin1String("--read"))
            read_dir = value;
        else if (args[i] == QLatin1String("--misses"))
            miss_dir = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    if (!miss_dir.isEmpty()) QDir().mkpath(miss_dir);
    Measurement m(doc, miss_dir);

    if (!read_dir.isEmpty()) {
        QFile truth(QDir(read_dir).filePath(QStringLiteral("truth.tsv")));
        if (!truth.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(truth.fileName()));
            return 1;
        }
        QTextStream in(&truth);
        in.readLine();  // header
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (const auto photo = read_truth(read_dir, line))
                m.add(line.section(u'\t', 0, 0), *photo);
        }
        m.report();
        return 0;
    }

    QFile truth;
    QTextStream truth_out;
    if (!write_dir.isEmpty()) {
        QDir().mkpath(write_dir);
        truth.setFileName(QDir(write_dir).filePath(QStringLiteral("truth.tsv")));
        if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        truth_out.setDevice(&truth);
        truth_out.setRealNumberPrecision(10);
        write_truth_header(truth_out);
    }
    for (int n = 0; n < cards + empty; ++n) {
        synthetic::PhotoRequest request;
        request.seed = first + uint32_t(n);
        request.size = photo_size(request.seed);
        request.card = n < cards;
        request.hard_desks = hard;
        request.card_w_mm = doc.nominal.w;
        request.card_h_mm = doc.nominal.h;
        request.corner_radius_mm = doc.corner_radius_mm;
        const synthetic::CardPhoto photo = synthetic::make_card_photo(request);
        const QString name = file_name(request.seed);
        if (!write_dir.isEmpty()) {
            QFile file(QDir(write_dir).filePath(name));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(photo.encoded) != photo.encoded.size())
                return 1;
            write_truth(truth_out, name, photo);
            truth_out.flush();
        }
        m.add(name, photo);
    }
    m.report();
    return 0;
}
