// Memory running out in every page flow: each image allocation an operation makes is failed in
// turn through the hook in image_alloc. Each failure must reach the caller as OutOfMemory and
// leave the lists, the slots and files on disk as they were.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/errors.h"
#include "core/image_alloc.h"
#include "core/page_layout.h"
#include "core/watermark.h"
#include "idcard/id_editor.h"
#include "io/pdf_writer.h"
#include "printing/fake_spooler.h"
#include "printing/print_flow.h"

namespace plenvor {
namespace {

using idcard::IdEditor;

const QSize kCanvas(540, 760);
const QString k1 = QStringLiteral("证件1"), k2 = QStringLiteral("证件2");

QImage pattern(int w, int h, int seed, QImage::Format format = QImage::Format_RGB888) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * seed, y * 3, (x ^ y) + seed));
    return img.convertToFormat(format);
}

// Everything an operation may touch: the two tab lists, the identity-document editor (slot 1
// shown on the canvas, slot 2 turned by 5 degrees and cropped) and an existing PDF file.
struct Inputs {
    std::vector<QImage> invoices{pattern(300, 200, 1), pattern(180, 260, 2, QImage::Format_ARGB32),
                                 pattern(120, 90, 3)};
    std::vector<QImage> tickets{pattern(200, 150, 4), pattern(150, 200, 5), pattern(90, 60, 6),
                                pattern(60, 90, 7), pattern(100, 100, 8)};
    IdEditor editor;
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("已有 文件.pdf"));
    printing::FakeSpooler spooler;

    Inputs() {
        editor.import_source(k2, "back.jpg", pattern(500, 320, 9), kCanvas);
        editor.set_fine_rotation(k2, 5);
        editor.crop_from_source(k2, {{20, 20}, {480, 30}, {25, 300}, {470, 310}});
        editor.import_source(k1, "front.jpg", pattern(400, 300, 10), kCanvas);
        QFile file(pdf);
        file.open(QIODevice::WriteOnly);
        file.write("the old file");
        spooler.default_name = "fake";
    }
};

// What must not change when an operation fails.
struct Snapshot {
    std::vector<std::pair<qint64, QImage>> images;
    std::vector<QString> editor;
    QByteArray pdf;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

void add_image(Snapshot& s, const QImage& img) { s.images.emplace_back(img.cacheKey(), img); }

Snapshot snapshot(const Inputs& in) {
    Snapshot s;
    for (const QImage& img : in.invoices) add_image(s, img);
    for (const QImage& img : in.tickets) add_image(s, img);
    for (const QString& key : idcard::id_keys()) {
        const idcard::DocSlot& slot = in.editor.slot(key);
        add_image(s, slot.src ? slot.src->image : QImage());
        add_image(s, slot.crp);
        const auto point = [](QPointF p) { return QStringLiteral("%1,%2 ").arg(p.x()).arg(p.y()); };
        QString text = QStringLiteral("%1 rot %2 ").arg(key).arg(slot.rot);
        if (slot.corners)
            for (idcard::Corner c : idcard::kCorners) text += point(slot.corners->at(c));
        if (slot.disp)
            text += QStringLiteral("disp %1 %2,%3 %4x%5")
                        .arg(slot.disp->s)
                        .arg(slot.disp->o.x())
                        .arg(slot.disp->o.y())
                        .arg(slot.disp->w)
                        .arg(slot.disp->h);
        s.editor.push_back(text);
    }
    s.editor.push_back(in.editor.side());
    QFile file(in.pdf);
    file.open(QIODevice::ReadOnly);
    s.pdf = file.readAll();
    return s;
}

struct Operation {
    const char* name;
    std::function<void(Inputs&)> prepare;  // before the allocations are counted
    std::function<void(Inputs&)> run;
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

std::vector<QImage> argb_pages(const std::vector<QImage>& pages) {
    std::vector<QImage> out;
    for (const QImage& p : pages) out.push_back(p.convertToFormat(QImage::Format_ARGB32));
    return out;
}

const Operation kOperations[] = {
    {"InvoicePages", {}, [](Inputs& in) { invoice_pages(in.invoices, InvoiceMode::multi); }},
    {"TicketPages", {}, [](Inputs& in) { ticket_pages(in.tickets, TicketMode::four); }},
    {"IdentityPages",
     {},
     [](Inputs& in) {
         in.editor.generate_pages(IdMode::multi, true, QStringLiteral("仅供办理业务使用"));
     }},
    {"TurnLeftInAList", {}, [](Inputs& in) { in.invoices[1] = turn_left(in.invoices[1]); }},
    {"TurnRightInAList", {}, [](Inputs& in) { in.tickets[0] = turn_right(in.tickets[0]); }},
    {"TurnInTheEditor", {}, [](Inputs& in) { in.editor.rotate_left(kCanvas); }},
    {"FineRotation", {}, [](Inputs& in) { in.editor.rotate_angle(1, kCanvas); }},
    {"ConfirmCrop", {}, [](Inputs& in) { in.editor.confirm_crop(kCanvas); }},
    {"CropWithoutACanvas",
     {},
     [](Inputs& in) {
         in.editor.crop_from_source(k2, {{0, 0}, {400, 0}, {0, 300}, {400, 300}});
     }},
    {"PressDropsTheCropForTheSource", [](Inputs& in) { in.editor.confirm_crop(kCanvas); },
     [](Inputs& in) {
         in.editor.press({10, 10}, kCanvas);
     }},
    {"Watermark",
     {},
     [](Inputs& in) { add_watermark(in.invoices[0], QStringLiteral("仅供办理业务使用")); }},
    {"SavePdf",
     {},
     [](Inputs& in) { save_pdf(invoice_pages(in.invoices, InvoiceMode::multi), in.pdf); }},
    {"SavePdfConvertingOnWorkers",
     {},
     [](Inputs& in) { save_pdf(argb_pages(ticket_pages(in.tickets, TicketMode::four)), in.pdf); }},
    {"PrintInGrey",
     {},
     [](Inputs& in) {
         do_print(ticket_pages(in.tickets, TicketMode::two22), {"fake", "mono", 2}, "火车票",
                  in.spooler);
     }},
};

class OutOfMemoryTest : public testing::TestWithParam<Operation> {
  protected:
    void TearDown() override { fail_image_allocation(0); }
};

TEST_P(OutOfMemoryTest, EveryFailedAllocationReachesTheCallerAndChangesNothing) {
    const Operation& op = GetParam();
    int allocations = 0;
    {
        Inputs in;
        if (op.prepare) op.prepare(in);
        fail_image_allocation(0);
        op.run(in);
        allocations = image_allocations_made();
    }
    ASSERT_GT(allocations, 0) << "the operation allocates nothing through image_alloc";
    for (int n = 1; n <= allocations; ++n) {
        Inputs in;
        if (op.prepare) op.prepare(in);
        const Snapshot before = snapshot(in);
        fail_image_allocation(n);
        try {
            op.run(in);
            ADD_FAILURE() << "allocation " << n << " of " << allocations << " failed silently";
        } catch (const OutOfMemory& e) {
            EXPECT_TRUE(
                QString::fromUtf8(e.what()).startsWith(QStringLiteral("内存不足，无法完成：")))
                << e.what();
        }
        fail_image_allocation(0);
        EXPECT_TRUE(snapshot(in) == before) << "allocation " << n << " changed the inputs";
        EXPECT_EQ(QDir(in.dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"已有 文件.pdf"})
            << "allocation " << n << " left a file behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Flows, OutOfMemoryTest, testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plenvor
