#pragma once
// Printing without Qt: the printer list order and the per-page job (default printer, copies,
// placement, one document per copy). Shared by the Qt library and the Windows check program.
#include <string>
#include <vector>

#include "printing/spooler.h"

namespace plenvor::printing {

// The name of every spooler document: the program's title and version joined by one blank.
inline constexpr char kDocumentName[] = "Plenvor v2.0";

inline constexpr int kMinCopies = 1;
inline constexpr int kMaxCopies = 99;

// The text shown when no printer was named and the spooler has no default printer.
inline constexpr char kNoDefaultPrinterText[] = "未找到默认打印机，请检查打印机连接。";

// Throws PrintError unless kMinCopies <= copies <= kMaxCopies. A copies value outside that range
// must stop the job before anything is sent: with 0 copies nothing would print and the user
// would still be told that the job went out.
void check_copies(int copies);

// The names without duplicates (each kept at its first position, exact comparison), with
// `default_name` first: moved there when listed, inserted when not. An empty `default_name`
// means there is no default printer and leaves the order alone.
std::vector<std::string> order_printers(const std::vector<std::string>& found,
                                        const std::string& default_name);

// The spooler's printers in that order. Throws PrintError only when the print service does not
// answer.
std::vector<std::string> list_printers(Spooler& spooler);

// The text shown when there is no printer at all to print on.
inline constexpr char kNoPrinterText[] =
    "没有找到可用的打印机。请先在系统的打印机设置中添加打印机，然后重新启动本程序。";

// How long the jobs of one print are followed after the last document went out.
inline constexpr double kFollowSeconds = 10.0;

// The jobs of one print, followed until the spooler tells what became of them: a job that was
// stopped, aborted or cancelled is a failed print, though its document was sent without error.
class JobWatch {
  public:
    explicit JobWatch(Spooler& spooler) : spooler_(spooler) {}

    // A sent document's job; job number 0 (the spooler gave none) is not followed.
    void add(const std::string& printer, int job);

    // One look at every job not yet known to be done. Throws PrintError "打印机报告错误：…" for
    // the first failed one, and the spooler's PrintError when the print service does not answer.
    void check();

    // Looks again, a few times a second, until every job is done or `seconds` have passed; jobs
    // still waiting or printing then count as sent. Throws as check() does.
    void settle(double seconds = kFollowSeconds);

  private:
    struct Job {
        std::string printer;
        int id;
    };
    Spooler& spooler_;
    std::vector<Job> open_;  // not yet known to be done
};

// Prints one page image: on `printer`, or on the default printer when `printer` is empty;
// fitted onto the printable area by place_image, or with kActualSize at 300 dpi on the sheet by
// place_actual_size; `copies` documents named kDocumentName, one after another. The printer is
// opened once and the image prepared once for all copies.
// Every sent document's job goes to `watch`, which gets one look at its jobs after the copies;
// without a watch the jobs are followed here (JobWatch::settle) before returning.
// Throws PrintError: kNoPrinterText when the spooler knows no printer at all, else
// kNoDefaultPrinterText, the copies range, a printer that does not report its sheet
// (kActualSize only), a job the printer reports as failed, or the spooler's own text. After a
// failure the copies already sent stay sent and no further copy is started.
void print_raster(Spooler& spooler, const RasterView& img, const std::string& printer, int copies,
                  Scaling scaling = Scaling::kFit, JobWatch* watch = nullptr);

}  // namespace plenvor::printing
