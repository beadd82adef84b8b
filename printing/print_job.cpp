#include "printing/print_job.h"

#include <algorithm>
#include <chrono>
#include <thread>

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

void JobWatch::add(const std::string& printer, int job) {
    if (job != 0) open_.push_back({printer, job});
}

void JobWatch::check() {
    for (auto it = open_.begin(); it != open_.end();) {
        const JobStatus status = spooler_.job_status(it->printer, it->id);
        if (status.kind == JobStatus::kFailed) {
            const std::string reason = status.reason.empty()
                                           ? "打印机“" + it->printer + "”没有打印这份文档"
                                           : status.reason;
            open_.clear();  // reported once
            throw PrintError("打印机报告错误：" + reason);
        }
        it = status.kind == JobStatus::kDone ? open_.erase(it) : it + 1;
    }
}

void JobWatch::settle(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        check();
        if (open_.empty() || std::chrono::steady_clock::now() >= end) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void print_raster(Spooler& spooler, const RasterView& img, const std::string& printer, int copies,
                  Scaling scaling, JobWatch* watch) {
    check_copies(copies);
    if (img.width <= 0 || img.height <= 0) throw PrintError("没有可打印的页面。");
    std::string name = printer;
    if (name.empty()) name = spooler.default_printer();
    if (name.empty()) {
        throw PrintError(spooler.printer_names().empty() ? kNoPrinterText : kNoDefaultPrinterText);
    }

    std::unique_ptr<PrinterSession> session = spooler.open(name);
    DeviceRect at;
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
    JobWatch own(spooler);
    JobWatch& jobs = watch ? *watch : own;
    for (int copy = 0; copy < copies; ++copy)
        jobs.add(name, session->print_document(kDocumentName));
    session.reset();  // the printer is not held while its jobs are followed
    if (watch) {
        watch->check();
    } else {
        own.settle();
    }
}

}  // namespace plenvor::printing
