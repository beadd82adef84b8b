#pragma once
// The one failure of every writer of files and encoded pages (PDF, PNG, the page encoders).
#include <stdexcept>
#include <string>

namespace plenvor {

// The file could not be written; what() says why (UTF-8).
class WriteError : public std::runtime_error {
  public:
    explicit WriteError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace plenvor
