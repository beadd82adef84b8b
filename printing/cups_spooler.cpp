#include "printing/cups_spooler.h"

#include <cups/cups.h>

#include "printing/pdf_page.h"

namespace plenvor::printing {

namespace {

std::string last_cups_error() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "CUPS error " + std::to_string(cupsLastError());
}

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;
using DestInfoPtr = std::unique_ptr<cups_dinfo_t, DestInfoDeleter>;

// The queue's default paper. cupsGetDestMediaDefault is not used: it answers Letter for a queue
// without media, where this program's pages are A4.
PaperSize default_paper(cups_dest_t* dest) {
    const DestInfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest));
    if (!info) return {};
    ipp_attribute_t* media = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info.get(), "media");
    const char* name = media ? ippGetString(media, 0, nullptr) : nullptr;
    if (!name || !*name) return {};
    cups_size_t size{};
    if (cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info.get(), name, CUPS_MEDIA_FLAGS_DEFAULT,
                               &size)) {
        return {size.width, size.length, size.left, size.right, size.top, size.bottom};
    }
    // A size the queue does not list among its ready or supported sizes: take the name's
    // dimensions, without margins.
    if (pwg_media_t* pwg = pwgMediaForPWG(name); pwg && pwg->width > 0 && pwg->length > 0) {
        return {pwg->width, pwg->length, 0, 0, 0, 0};
    }
    return {};
}

class CupsSession : public PrinterSession {
  public:
    explicit CupsSession(DestPtr dest)
        : dest_(std::move(dest)), paper_(default_paper(dest_.get())) {}

    Size printable_area() override { return printable_pixels(paper_); }
    Sheet sheet() override { return sheet_pixels(paper_); }

    void prepare_page(const RasterView& img, const Placement& at, Scaling scaling) override {
        pdf_ = one_page_pdf(encode_jpeg(img), img.width, img.height, paper_, at);
        scaling_ = scaling;
    }

    void print_document(const std::string& name) override {
        const char* queue = dest_->name;
        // The filters fit a page into the printable area when the queue or the user's options
        // say so; a page at its own size must reach the paper as it is.
        int num_options = 0;
        cups_option_t* options = nullptr;
        if (scaling_ == Scaling::kActualSize) {
            num_options = cupsAddOption("fit-to-page", "false", num_options, &options);
            num_options = cupsAddOption("print-scaling", "none", num_options, &options);
        }
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue, name.c_str(), num_options, options);
        cupsFreeOptions(num_options, options);
        if (job == 0) throw PrintError(last_cups_error());
        bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, queue, job, name.c_str(), CUPS_FORMAT_PDF,
                                      1) == HTTP_STATUS_CONTINUE &&
                    cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf_.data(), pdf_.size()) ==
                        HTTP_STATUS_CONTINUE;
        // The document must be finished even after a failed write, to read the server's answer.
        sent = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue) == IPP_STATUS_OK && sent;
        if (!sent) {
            const std::string reason = last_cups_error();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, job, 1);
            throw PrintError(reason);
        }
    }

  private:
    DestPtr dest_;
    PaperSize paper_;
    std::string pdf_;
    Scaling scaling_ = Scaling::kFit;
};

}  // namespace

std::vector<std::string> CupsSpooler::printer_names() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // Instances (lpoptions "name/instance") are option sets of one queue, not printers.
        if (!dests[i].instance) names.emplace_back(dests[i].name);
    }
    cupsFreeDests(count, dests);
    return names;
}

std::string CupsSpooler::default_printer() {
    const DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    return dest ? dest->name : "";
}

std::unique_ptr<PrinterSession> CupsSpooler::open(const std::string& name) {
    DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
    if (!dest) {
        // cupsGetNamedDest says "not found" even when the scheduler cannot be reached.
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 5000, nullptr);
        if (!http) {
            throw PrintError("无法连接打印服务 " + std::string(cupsServer()) + "，打印机“" + name +
                             "”不可用。");
        }
        httpClose(http);
        throw PrintError("找不到打印机“" + name + "”。");
    }
    return std::make_unique<CupsSession>(std::move(dest));
}

}  // namespace plenvor::printing
