// A build without zxing-cpp (a Windows prefix made before it was added): no QR code is
// found, and invoices are known by the text of their PDF or OFD files alone.
#include "invoice/invoice_reader.h"

namespace plenvor::invoice {

std::vector<std::string> find_qr_codes(const QImage&) { return {}; }

}  // namespace plenvor::invoice
