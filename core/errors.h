#pragma once
#include <stdexcept>
#include <string>

namespace plenvor {

// The user has not supplied enough input for a page generator; what() is the message to show
// (UTF-8), in a warning box titled "提示".
class UserInputError : public std::runtime_error {
  public:
    explicit UserInputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace plenvor
