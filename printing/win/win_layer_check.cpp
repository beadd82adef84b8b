// Exercises the Windows back end against whatever spooler it runs on (Wine's maps the queues of
// a private CUPS scheduler; scripts/test-windows-layer.sh sets that up and checks the jobs).
//
//   win_layer_check.exe DEFAULT_PRINTER
//
// DEFAULT_PRINTER is the queue that must be the default (UTF-8 in the wide command line).
// Prints 2 pages x 3 copies on the default printer, then one page at actual size there (white,
// with two black 100 px squares 400 px in from the top-left and bottom-right corners, for the
// script to measure), checks the failures that must happen before anything is sent, prints one
// more page there to ask GetJob about its job, and reports each check on stdout. Exit status 0
// when all checks pass.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "printing/print_job.h"
#include "printing/win/win_spooler.h"

using namespace plenvor::printing;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

// A small page with a distinct colour, so the two pages' jobs differ.
std::vector<unsigned char> solid_page(int w, int h, unsigned char r, unsigned char g,
                                      unsigned char b) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
    }
    return px;
}

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const PrintError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc != 2) {
        std::fprintf(stderr, "usage: win_layer_check.exe DEFAULT_PRINTER\n");
        return 2;
    }
    const std::string expected_default = narrow(argv[1]);
    LocalFree(argv);

    check(place_image(2480, 3507, 4760, 6814) == DeviceRect{0, 41, 4760, 6731},
          "2480x3507 on 4760x6814 is 4760x6731 at (0,41)");
    check(place_image(2480, 3507, 624, 10000).dw == 623, "2480 wide on 624 gives 623");

    WinSpooler spooler;
    const std::vector<std::string> printers = list_printers(spooler);
    std::string listed;
    for (const std::string& p : printers) listed += " [" + p + "]";
    check(!printers.empty() && printers.front() == expected_default,
          "printers, default first:" + listed);
    check(spooler.default_printer() == expected_default, "default printer is " + expected_default);

    const int w = 248, h = 351;
    const std::vector<unsigned char> red = solid_page(w, h, 220, 30, 30);
    const std::vector<unsigned char> blue = solid_page(w, h, 30, 30, 220);
    for (const auto* page : {&red, &blue}) {
        const std::string err = error_of([&] {
            print_raster(spooler, {page->data(), w, h, w * 3}, "", 3);
        });
        check(err.empty(), "page printed 3 times on the default printer " + err);
    }

    const std::string sheet_err = error_of([&] {
        const std::unique_ptr<PrinterSession> session = spooler.open(expected_default);
        const Sheet sheet = session->sheet();
        const Size area = session->printable_area();
        std::printf(
            "     sheet of the default printer: %d x %d at %d x %d dpi, printable area "
            "%d x %d from (%d, %d)\n",
            sheet.paper.w, sheet.paper.h, sheet.dpi_x, sheet.dpi_y, area.w, area.h, sheet.offset.x,
            sheet.offset.y);
        if (!usable(sheet) || sheet.offset.x < 0 || sheet.offset.y < 0 ||
            sheet.offset.x + area.w > sheet.paper.w || sheet.offset.y + area.h > sheet.paper.h) {
            throw PrintError("the printable area is not on the sheet");
        }
    });
    check(sheet_err.empty(), "the default printer's sheet holds its printable area " + sheet_err);

    const int pw = 2480, ph = 3507;
    std::vector<unsigned char> marked = solid_page(pw, ph, 255, 255, 255);
    for (const auto& [x0, y0] : {std::pair{400, 400}, std::pair{pw - 500, ph - 500}}) {
        for (int y = y0; y < y0 + 100; ++y) {
            std::fill_n(marked.begin() + (static_cast<size_t>(y) * pw + x0) * 3, 300, 0);
        }
    }
    const std::string actual = error_of([&] {
        print_raster(spooler, {marked.data(), pw, ph, pw * 3}, "", 1, Scaling::kActualSize);
    });
    check(actual.empty(), "a page printed at actual size on the default printer " + actual);

    const std::string unknown = error_of([&] { spooler.open("没有这台打印机"); });
    check(unknown.rfind("无法打开打印机“没有这台打印机”", 0) == 0,
          "unknown printer fails at OpenPrinter: " + unknown);

    const std::string zero = error_of([&] {
        print_raster(spooler, {red.data(), w, h, w * 3}, expected_default, 0);
    });
    check(zero.find("1 到 99") != std::string::npos, "0 copies refused: " + zero);

    if (printers.size() > 1) {
        const std::string area = error_of([&] {
            const Size a = spooler.open(printers[1])->printable_area();
            if (a.w <= 0 || a.h <= 0) throw PrintError("empty printable area");
            std::printf("     printable area of %s: %d x %d\n", printers[1].c_str(), a.w, a.h);
        });
        check(area.empty(), "second printer opens and has a printable area " + area);
    }

    // Job numbers and states. A sent document's job is asked about with GetJob; a job still
    // being spooled must read as underway, and a printed one must not read as failed.
    const char* const kinds[] = {"underway", "done", "failed"};
    const std::string numbered = error_of([&] {
        const std::unique_ptr<PrinterSession> session = spooler.open(expected_default);
        const Size a = session->printable_area();
        session->prepare_page({red.data(), w, h, w * 3}, place_image(w, h, a.w, a.h),
                              Scaling::kFit);
        const int job = session->print_document(kDocumentName);
        check(job > 0, "a sent document has its job number " + std::to_string(job));
        const JobStatus after = spooler.job_status(expected_default, job);
        std::printf("     right after EndDoc the spooler reports the job as %s\n",
                    kinds[after.kind]);
        check(after.kind != JobStatus::kFailed, "a printed document's job is not failed");
    });
    check(numbered.empty(), "a document printed on its own " + numbered);

    std::wstring wide_default = widen(expected_default);
    HANDLE handle = nullptr;
    if (OpenPrinterW(wide_default.data(), &handle, nullptr)) {
        std::wstring doc_name = L"spooling";
        DOC_INFO_1W doc{doc_name.data(), nullptr, nullptr};
        const DWORD job = StartDocPrinterW(handle, 1, reinterpret_cast<BYTE*>(&doc));
        const JobStatus spooling = spooler.job_status(expected_default, static_cast<int>(job));
        check(job > 0 && spooling.kind == JobStatus::kUnderway,
              "a job still being spooled is underway (" + std::string(kinds[spooling.kind]) + ")");
        SetJobW(handle, job, 0, nullptr, JOB_CONTROL_CANCEL);
        const JobStatus cancelled = spooler.job_status(expected_default, static_cast<int>(job));
        std::printf("     a job cancelled while spooling reads as %s %s\n", kinds[cancelled.kind],
                    cancelled.reason.c_str());
        ClosePrinter(handle);
    } else {
        check(false, "OpenPrinter on the default printer");
    }

    // A queue whose backend fails (present when the scheduler has them): what the spooler
    // tells of the job is shown, not checked.
    for (const char* failing : {"Jammed", "Refusing"}) {
        if (std::find(printers.begin(), printers.end(), failing) == printers.end()) continue;
        const std::string told = error_of([&] {
            print_raster(spooler, {red.data(), w, h, w * 3}, failing, 1);
        });
        std::printf("     a page on %s, whose backend fails: %s\n", failing,
                    told.empty() ? "reported as printed" : told.c_str());
    }

    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
