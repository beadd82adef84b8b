#include "pdf_writer.h"

namespace plenvor {

// Placeholder until the MuPDF writer lands.
struct PdfWriter::Impl {};
PdfWriter::PdfWriter(const QString&) : impl_(std::make_unique<Impl>()) {}
PdfWriter::~PdfWriter() = default;
QImage PdfWriter::add_page(QImage) { return {}; }
void PdfWriter::finish() { throw WriteError("PDF writing is not built yet"); }
void save_pdf(const std::vector<QImage>&, const QString&) {
    throw WriteError("PDF writing is not built yet");
}

}  // namespace plenvor
