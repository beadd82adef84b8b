#include "printing/win/win_spooler.h"

// clang-format off
#include <windows.h>
#include <winspool.h>
// clang-format on

#include <vector>

namespace plenvor::printing {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}

namespace {

// The system's text for an error code, without the trailing line break.
std::string system_text(DWORD code) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) text = L"Windows error " + std::to_wstring(code);
    return narrow(text);
}

[[noreturn]] void fail(const std::string& what, DWORD code) {
    throw PrintError(what + "：" + system_text(code));
}

// One EnumPrintersW call at `level`, asking for the size first. Empty when the call fails.
std::vector<std::string> enum_printers(DWORD flags, DWORD level) {
    DWORD needed = 0, count = 0;
    EnumPrintersW(flags, nullptr, level, nullptr, 0, &needed, &count);
    if (needed == 0) return {};
    std::vector<BYTE> buf(needed);
    if (!EnumPrintersW(flags, nullptr, level, buf.data(), needed, &needed, &count)) return {};
    std::vector<std::string> names;
    for (DWORD i = 0; i < count; ++i) {
        const wchar_t* name = level == 2
                                  ? reinterpret_cast<PRINTER_INFO_2W*>(buf.data())[i].pPrinterName
                                  : reinterpret_cast<PRINTER_INFO_1W*>(buf.data())[i].pName;
        if (name) names.push_back(narrow(name));
    }
    return names;
}

class WinSession : public PrinterSession {
  public:
    WinSession(HANDLE printer, HDC dc) : printer_(printer), dc_(dc) {}

    // Release order: the bitmap, the device context, the printer.
    ~WinSession() override {
        bits_.clear();
        bits_.shrink_to_fit();
        DeleteDC(dc_);
        ClosePrinter(printer_);
    }

    Size printable_area() override {
        return {GetDeviceCaps(dc_, HORZRES), GetDeviceCaps(dc_, VERTRES)};
    }

    // GDI draws in device pixels from the printable area's corner, so the sheet's own origin
    // lies at minus the physical offset; drawing there or past the far edges is clipped.
    Sheet sheet() override {
        return {{GetDeviceCaps(dc_, PHYSICALWIDTH), GetDeviceCaps(dc_, PHYSICALHEIGHT)},
                {GetDeviceCaps(dc_, PHYSICALOFFSETX), GetDeviceCaps(dc_, PHYSICALOFFSETY)},
                GetDeviceCaps(dc_, LOGPIXELSX),
                GetDeviceCaps(dc_, LOGPIXELSY)};
    }

    // A bottom-up 24-bit DIB: rows in BGR order, each padded to four bytes. The scaling kind
    // changes nothing here: GDI draws into the placement's device pixels either way.
    void prepare_page(const RasterView& img, const DeviceRect& at, Scaling) override {
        const size_t row = (static_cast<size_t>(img.width) * 3 + 3) & ~size_t{3};
        bits_.assign(row * static_cast<size_t>(img.height), 0);
        for (int y = 0; y < img.height; ++y) {
            const unsigned char* src = img.rgb + static_cast<size_t>(y) * img.stride;
            unsigned char* dst = bits_.data() + row * static_cast<size_t>(img.height - 1 - y);
            for (int x = 0; x < img.width; ++x, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        info_ = {};
        info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info_.bmiHeader.biWidth = img.width;
        info_.bmiHeader.biHeight = img.height;
        info_.bmiHeader.biPlanes = 1;
        info_.bmiHeader.biBitCount = 24;
        info_.bmiHeader.biCompression = BI_RGB;
        at_ = at;
    }

    int print_document(const std::string& name) override {
        const std::wstring doc_name = widen(name);
        DOCINFOW doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = doc_name.c_str();    // no output file, no data type, no flags
        const int job = StartDocW(dc_, &doc);  // the spooler's job number
        if (job <= 0) fail("StartDoc", GetLastError());
        // A document that fails after StartDoc is aborted, so no half page reaches the printer.
        const auto abort_with = [this](const char* call) {
            const DWORD code = GetLastError();
            AbortDoc(dc_);
            fail(call, code);
        };
        if (StartPage(dc_) <= 0) abort_with("StartPage");
        // HALFTONE averages the source pixels when shrinking; the brush origin must be reset
        // after choosing it.
        SetStretchBltMode(dc_, HALFTONE);
        SetBrushOrgEx(dc_, 0, 0, nullptr);
        const int lines =
            StretchDIBits(dc_, at_.dx, at_.dy, at_.dw, at_.dh, 0, 0, info_.bmiHeader.biWidth,
                          info_.bmiHeader.biHeight, bits_.data(), &info_, DIB_RGB_COLORS, SRCCOPY);
        if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) abort_with("StretchDIBits");
        if (EndPage(dc_) <= 0) abort_with("EndPage");
        if (EndDoc(dc_) <= 0) fail("EndDoc", GetLastError());
        return job;
    }

  private:
    HANDLE printer_;
    HDC dc_;
    std::vector<unsigned char> bits_;
    BITMAPINFO info_{};
    DeviceRect at_;
};

}  // namespace

std::vector<std::string> WinSpooler::printer_names() {
    std::vector<std::string> names =
        enum_printers(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 2);
    if (names.empty()) names = enum_printers(PRINTER_ENUM_LOCAL, 1);
    return names;
}

std::string WinSpooler::default_printer() {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) return {};
    name.resize(wcslen(name.c_str()));
    return narrow(name);
}

std::unique_ptr<PrinterSession> WinSpooler::open(const std::string& name) {
    std::wstring wide = widen(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(wide.data(), &printer, nullptr)) {
        fail("无法打开打印机“" + name + "”", GetLastError());
    }
    HDC dc = CreateDCW(L"WINSPOOL", wide.c_str(), nullptr, nullptr);
    if (!dc) {
        const DWORD code = GetLastError();
        ClosePrinter(printer);
        fail("无法为打印机“" + name + "”创建设备上下文", code);
    }
    return std::make_unique<WinSession>(printer, dc);
}

namespace {

// What a job's status bits say went wrong, or "" when nothing did. The spooler's own status
// text, when the port monitor or driver set one, says it better.
std::string job_trouble(DWORD status) {
    if (status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) return "打印任务已被取消";
    if (status & JOB_STATUS_PAPEROUT) return "打印机缺纸";
    if (status & JOB_STATUS_OFFLINE) return "打印机脱机";
    if (status & JOB_STATUS_USER_INTERVENTION) return "打印机需要处理";
    if (status & JOB_STATUS_BLOCKED_DEVQ) return "打印机无法处理这份文档";
    if (status & JOB_STATUS_ERROR) return "打印任务出错";
    return {};
}

}  // namespace

JobStatus WinSpooler::job_status(const std::string& printer, int job) {
    std::wstring wide = widen(printer);
    HANDLE handle = nullptr;
    if (!OpenPrinterW(wide.data(), &handle, nullptr)) return {};
    DWORD needed = 0;
    GetJobW(handle, static_cast<DWORD>(job), 1, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    const bool got =
        needed > 0 && GetJobW(handle, static_cast<DWORD>(job), 1, buf.data(), needed, &needed);
    ClosePrinter(handle);
    // The printer opened but does not know the job: it has left the queue, printed or handed on
    // to the printer. Windows says ERROR_INVALID_PARAMETER; Wine, whose queue holds a job only
    // until EndDoc hands it to CUPS, ERROR_INVALID_HANDLE or nothing at all. (EnumJobs, which
    // would tell a missing job from a failed call, is not implemented by Wine.)
    if (!got) return {JobStatus::kDone, {}};
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
    if (info->Status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) return {JobStatus::kDone, {}};
    const std::string trouble = job_trouble(info->Status);
    if (trouble.empty()) return {};
    const std::string text = info->pStatus && *info->pStatus ? narrow(info->pStatus) : "";
    return {JobStatus::kFailed, text.empty() ? trouble : text};
}

}  // namespace plenvor::printing
