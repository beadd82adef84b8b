#include "printing/cups_spooler.h"

#include <cups/cups.h>

#include <cstring>
#include <iterator>

#include "printing/pdf_page.h"

namespace plenvor::printing {

namespace {

// A scheduler that answers at all answers a local request within milliseconds; one that took
// the connection and then says nothing must not hold the program.
constexpr int kConnectMs = 5000;
constexpr double kAnswerSeconds = 5.0;

std::string not_answering_text() {
    return "打印服务没有响应（" + std::string(cupsServer()) + "）。";
}

// One connection to the scheduler whose every wait for an answer ends after kAnswerSeconds.
// The library's shared default connection waits as long as the scheduler keeps it open.
class Connection {
  public:
    Connection()
        : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             kConnectMs, nullptr)) {
        if (http_) httpSetTimeout(http_, kAnswerSeconds, &Connection::give_up, this);
    }
    ~Connection() {
        if (http_) httpClose(http_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Null when the scheduler cannot be reached.
    http_t* get() const { return http_; }

    // Throws "打印服务没有响应" when a request on this connection ran out of time.
    void check_answered() const {
        if (timed_out_) throw PrintError(not_answering_text());
    }

  private:
    static int give_up(http_t*, void* self) {
        static_cast<Connection*>(self)->timed_out_ = true;
        return 0;
    }

    http_t* http_;
    bool timed_out_ = false;
};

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
struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

std::string text_of(ipp_attribute_t* attr) {
    const char* text = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return text ? text : "";
}

bool has_keyword(ipp_attribute_t* attr, const char* keyword) {
    for (int i = 0; attr && i < ippGetCount(attr); ++i) {
        if (const char* value = ippGetString(attr, i, nullptr); value && !strcmp(value, keyword)) {
            return true;
        }
    }
    return false;
}

std::string or_else(const std::string& text, const std::string& fallback) {
    return text.empty() ? fallback : text;
}

// A successful answer's attributes, or null (cupsLastError says why).
ipp_t* answer(http_t* http, ipp_t* request) {
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response && ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        return nullptr;
    }
    return response;
}

ipp_t* job_attributes(http_t* http, int job) {
    static const char* const wanted[] = {"job-state", "job-state-reasons",
                                         "job-printer-state-message"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    return answer(http, request);
}

ipp_t* printer_attributes(http_t* http, const std::string& printer) {
    static const char* const wanted[] = {"printer-state", "printer-state-message"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printer.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    return answer(http, request);
}

// The queue's default paper. cupsGetDestMediaDefault is not used: it answers Letter for a queue
// without media, where this program's pages are A4.
PaperSize default_paper(Connection& http, cups_dest_t* dest) {
    const DestInfoPtr info(cupsCopyDestInfo(http.get(), dest));
    http.check_answered();
    if (!info) return {};
    ipp_attribute_t* media = cupsFindDestDefault(http.get(), dest, info.get(), "media");
    const char* name = media ? ippGetString(media, 0, nullptr) : nullptr;
    if (!name || !*name) return {};
    cups_size_t size{};
    if (cupsGetDestMediaByName(http.get(), dest, info.get(), name, CUPS_MEDIA_FLAGS_DEFAULT,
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
    CupsSession(std::unique_ptr<Connection> http, DestPtr dest)
        : http_(std::move(http)),
          dest_(std::move(dest)),
          paper_(default_paper(*http_, dest_.get())) {}

    Size printable_area() override { return printable_pixels(paper_); }
    Sheet sheet() override { return sheet_pixels(paper_); }

    void prepare_page(const RasterView& img, const DeviceRect& at, Scaling scaling) override {
        pdf_ = one_page_pdf(encode_jpeg(img), img.width, img.height, paper_, at);
        scaling_ = scaling;
    }

    int print_document(const std::string& name) override {
        http_t* http = http_->get();
        const char* queue = dest_->name;
        // The filters fit a page into the printable area when the queue or the user's options
        // say so; a page at its own size must reach the paper as it is.
        int num_options = 0;
        cups_option_t* options = nullptr;
        if (scaling_ == Scaling::kActualSize) {
            num_options = cupsAddOption("fit-to-page", "false", num_options, &options);
            num_options = cupsAddOption("print-scaling", "none", num_options, &options);
        }
        const int job = cupsCreateJob(http, queue, name.c_str(), num_options, options);
        cupsFreeOptions(num_options, options);
        http_->check_answered();
        if (job == 0) throw PrintError(last_cups_error());
        bool sent = cupsStartDocument(http, queue, job, name.c_str(), CUPS_FORMAT_PDF, 1) ==
                        HTTP_STATUS_CONTINUE &&
                    cupsWriteRequestData(http, pdf_.data(), pdf_.size()) == HTTP_STATUS_CONTINUE;
        // The document must be finished even after a failed write, to read the server's answer.
        sent = cupsFinishDocument(http, queue) == IPP_STATUS_OK && sent;
        if (!sent) {
            const std::string reason = last_cups_error();
            cupsCancelJob2(http, queue, job, 1);
            http_->check_answered();
            throw PrintError(reason);
        }
        return job;
    }

  private:
    std::unique_ptr<Connection> http_;
    DestPtr dest_;
    PaperSize paper_;
    std::string pdf_;
    Scaling scaling_ = Scaling::kFit;
};

}  // namespace

std::vector<std::string> CupsSpooler::printer_names() {
    const Connection http;
    if (!http.get()) return {};
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // Instances (lpoptions "name/instance") are option sets of one queue, not printers.
        if (!dests[i].instance) names.emplace_back(dests[i].name);
    }
    cupsFreeDests(count, dests);
    http.check_answered();
    return names;
}

std::string CupsSpooler::default_printer() {
    const Connection http;
    if (!http.get()) return {};
    const DestPtr dest(cupsGetNamedDest(http.get(), nullptr, nullptr));
    http.check_answered();
    return dest ? dest->name : "";
}

std::unique_ptr<PrinterSession> CupsSpooler::open(const std::string& name) {
    auto http = std::make_unique<Connection>();
    if (!http->get()) {
        throw PrintError("无法连接打印服务 " + std::string(cupsServer()) + "，打印机“" + name +
                         "”不可用。");
    }
    // The queue is asked for first on the bounded connection: cupsGetNamedDest, when its own
    // request goes unanswered, tries again on the library's default connection, which waits a
    // minute for each answer.
    const IppPtr queue(printer_attributes(http->get(), name));
    http->check_answered();
    DestPtr dest(queue ? cupsGetNamedDest(http->get(), name.c_str(), nullptr) : nullptr);
    http->check_answered();
    if (!dest) throw PrintError("找不到打印机“" + name + "”。");
    return std::make_unique<CupsSession>(std::move(http), std::move(dest));
}

JobStatus CupsSpooler::job_status(const std::string& printer, int job) {
    const Connection http;
    if (!http.get()) return {};
    const IppPtr job_attrs(job_attributes(http.get(), job));
    http.check_answered();
    if (!job_attrs) {
        // A finished job leaves the scheduler's list unless it keeps a job history.
        return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? JobStatus{JobStatus::kDone, {}}
                                                             : JobStatus{};
    }
    const auto state = static_cast<ipp_jstate_t>(
        ippGetInteger(ippFindAttribute(job_attrs.get(), "job-state", IPP_TAG_ENUM), 0));
    const std::string job_message =
        text_of(ippFindAttribute(job_attrs.get(), "job-printer-state-message", IPP_TAG_TEXT));
    switch (state) {
        case IPP_JSTATE_COMPLETED:
            return {JobStatus::kDone, {}};
        case IPP_JSTATE_CANCELED:
            return {JobStatus::kFailed, or_else(job_message, "打印任务已被取消")};
        case IPP_JSTATE_ABORTED:
            return {JobStatus::kFailed, or_else(job_message, "打印任务已中止")};
        case IPP_JSTATE_STOPPED:
            return {JobStatus::kFailed, or_else(job_message, "打印任务已停止")};
        case IPP_JSTATE_HELD:
            // This program asks for no hold: a held job was put aside by the scheduler, after a
            // failed backend or for want of resources, unless someone holds every new job.
            if (!has_keyword(
                    ippFindAttribute(job_attrs.get(), "job-state-reasons", IPP_TAG_KEYWORD),
                    "job-hold-until-specified")) {
                return {JobStatus::kFailed, or_else(job_message, "打印任务被挂起")};
            }
            break;
        default:
            break;
    }
    // A waiting job on a stopped queue goes nowhere: CUPS stops a queue whose backend fails
    // and puts the job back in line.
    const IppPtr printer_attrs(printer_attributes(http.get(), printer));
    http.check_answered();
    if (printer_attrs &&
        ippGetInteger(ippFindAttribute(printer_attrs.get(), "printer-state", IPP_TAG_ENUM), 0) ==
            IPP_PSTATE_STOPPED) {
        const std::string printer_message =
            text_of(ippFindAttribute(printer_attrs.get(), "printer-state-message", IPP_TAG_TEXT));
        return {JobStatus::kFailed,
                or_else(job_message, or_else(printer_message, "打印机“" + printer + "”已停止"))};
    }
    return {};
}

}  // namespace plenvor::printing
