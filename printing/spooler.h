#pragma once
// The one boundary between the program and a print spooler. Qt-free on purpose: the Windows
// back end and its check program are built with a bare MinGW cross compiler.
//
// A back end turns its platform's failures into PrintError with the platform's own text;
// nothing here logs or shows anything.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "printing/placement.h"

namespace plenvor::printing {

// A print failure; what() is the text to show (UTF-8).
class PrintError : public std::runtime_error {
  public:
    explicit PrintError(const std::string& what) : std::runtime_error(what) {}
};

// Borrowed 8-bit RGB pixels, rows top to bottom, `stride` bytes apart. The caller keeps the
// pixels alive for as long as the view is used.
struct RasterView {
    const unsigned char* rgb = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// How a page meets the paper.
enum class Scaling {
    kFit,         // fitted into the printable area by place_image; the spooler's own defaults
    kActualSize,  // at its own size by place_actual_size; the spooler is asked not to scale it
};

// An opened printer. Destroying it releases everything it holds (on Windows: the bitmap, then
// the device context, then the printer handle, in that order).
class PrinterSession {
  public:
    virtual ~PrinterSession() = default;

    // The printable area of the printer's default paper, in device pixels.
    virtual Size printable_area() = 0;

    // The printer's default paper as a whole sheet: its size, where the printable area starts
    // on it, and the device resolution. Zero sizes when the printer does not say.
    virtual Sheet sheet() = 0;

    // Takes the image to print, where it goes on the printable area (device pixels) and how it
    // was placed there. Done once per page so that every copy reuses the converted image. The
    // pixels are copied or encoded here; `img` need not outlive the call.
    virtual void prepare_page(const RasterView& img, const DeviceRect& at, Scaling scaling) = 0;

    // Sends one spooler document named `name` holding one page with the prepared image and
    // returns the spooler's number for its job (0 when the spooler gives none).
    // Throws PrintError; a failed document is not left half-sent where the platform can help it.
    virtual int print_document(const std::string& name) = 0;
};

// What became of a sent job, as far as the spooler knows.
struct JobStatus {
    enum Kind {
        kUnderway,  // waiting or printing
        kDone,      // printed, or gone from the queue
        kFailed,    // stopped, aborted or cancelled; `reason` says why
    };
    Kind kind = kUnderway;
    std::string reason;  // the spooler's or printer's own text when it gives one
};

class Spooler {
  public:
    virtual ~Spooler() = default;

    // The printer names as the spooler reports them, in its order, duplicates possible.
    // A failed query gives an empty list; throws PrintError only when the print service took
    // the request and did not answer in time.
    virtual std::vector<std::string> printer_names() = 0;

    // The default printer's name, or "" when there is none or the query fails. Throws
    // PrintError only when the print service did not answer in time.
    virtual std::string default_printer() = 0;

    // Opens a printer by its exact name. Throws PrintError, naming the printer, when the
    // spooler does not know it or cannot open it.
    virtual std::unique_ptr<PrinterSession> open(const std::string& name) = 0;

    // The state of job `job` (a number print_document returned) on `printer`. A failed query
    // counts as kUnderway: not knowing is no reason to call a job failed. Throws PrintError only
    // when the print service did not answer in time.
    virtual JobStatus job_status(const std::string& printer, int job) = 0;
};

}  // namespace plenvor::printing
