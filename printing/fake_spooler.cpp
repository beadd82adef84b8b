#include "printing/fake_spooler.h"

#include <algorithm>
#include <cstring>

namespace plenvor::printing {

namespace {

class FakeSession : public PrinterSession {
  public:
    FakeSession(FakeSpooler& spooler, std::string name)
        : spooler_(spooler), name_(std::move(name)) {
        spooler_.log.push_back("open " + name_);
    }
    ~FakeSession() override { spooler_.log.push_back("close " + name_); }

    Size printable_area() override { return spooler_.area; }
    Sheet sheet() override { return spooler_.sheet; }

    void prepare_page(const RasterView& img, const DeviceRect& at, Scaling scaling) override {
        FakeSpooler::Page page{img.width, img.height, {}, at, scaling};
        page.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
        for (int y = 0; y < img.height; ++y) {
            std::memcpy(page.rgb.data() + static_cast<size_t>(y) * img.width * 3,
                        img.rgb + static_cast<size_t>(y) * img.stride,
                        static_cast<size_t>(img.width) * 3);
        }
        spooler_.pages.push_back(std::move(page));
        spooler_.log.push_back("prepare");
    }

    int print_document(const std::string& name) override {
        const int index = static_cast<int>(spooler_.documents.size());
        if (index == spooler_.fail_at_document) throw PrintError("fake failure");
        spooler_.documents.push_back(name_ + "|" + name + "|" +
                                     std::to_string(spooler_.pages.size() - 1));
        spooler_.log.push_back("doc " + name);
        return index + 1;
    }

  private:
    FakeSpooler& spooler_;
    std::string name_;
};

}  // namespace

std::unique_ptr<PrinterSession> FakeSpooler::open(const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end() && name != default_name) {
        throw PrintError("unknown printer: " + name);
    }
    return std::make_unique<FakeSession>(*this, name);
}

JobStatus FakeSpooler::job_status(const std::string&, int job) {
    ++status_queries;
    if (job == failed_job) return {JobStatus::kFailed, job_failed_reason};
    return {JobStatus::kDone, {}};
}

}  // namespace plenvor::printing
