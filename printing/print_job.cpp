#include "printing/print_job.h"

#include <algorithm>

namespace plenvor::printing {

void check_copies(int copies) {
    if (copies < kMinCopies || copies > kMaxCopies) {
        throw PrintError("打印份数必须在 " + std::to_string(kMinCopies) + " 到 " +
                         std::to_string(kMaxCopies) + " 之间（当前为 " + std::to_string(copies) +
                         "）。");
    }
}

std::vector<std::string> order_printers(const std::vector<std::string>& found,
                                        const std::string& default_name) {
    std::vector<std::string> names;
    if (!default_name.empty()) names.push_back(default_name);
    for (const std::string& name : found) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

std::vector<std::string> list_printers(Spooler& spooler) {
    return order_printers(spooler.printer_names(), spooler.default_printer());
}

void print_raster(Spooler& spooler, const RasterView& img, const std::string& printer, int copies,
                  Scaling scaling) {
    check_copies(copies);
    if (img.width <= 0 || img.height <= 0) throw PrintError("没有可打印的页面。");
    std::string name = printer;
    if (name.empty()) name = spooler.default_printer();
    if (name.empty()) throw PrintError(kNoDefaultPrinterText);

    const std::unique_ptr<PrinterSession> session = spooler.open(name);
    Placement at;
    if (scaling == Scaling::kActualSize) {
        const Sheet sheet = session->sheet();
        if (!usable(sheet)) {
            throw PrintError("打印机“" + name + "”未报告纸张尺寸和分辨率，无法按实际尺寸打印。");
        }
        at = place_actual_size(img.width, img.height, sheet);
    } else {
        const Size area = session->printable_area();
        at = place_image(img.width, img.height, area.w, area.h);
    }
    session->prepare_page(img, at, scaling);
    for (int copy = 0; copy < copies; ++copy) session->print_document(kDocumentName);
}

}  // namespace plenvor::printing
