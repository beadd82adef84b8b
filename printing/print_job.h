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

// The spooler's printers in that order. Never throws.
std::vector<std::string> list_printers(Spooler& spooler);

// Prints one page image: on `printer`, or on the default printer when `printer` is empty;
// fitted onto the printable area by place_image, or with kActualSize at 300 dpi on the sheet by
// place_actual_size; `copies` documents named kDocumentName, one after another. The printer is
// opened once and the image prepared once for all copies.
// Throws PrintError: kNoDefaultPrinterText, the copies range, a printer that does not report its
// sheet (kActualSize only), or the spooler's own text. After a failure the copies already sent
// stay sent and no further copy is started.
void print_raster(Spooler& spooler, const RasterView& img, const std::string& printer, int copies,
                  Scaling scaling = Scaling::kFit);

}  // namespace plenvor::printing
