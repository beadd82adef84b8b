#pragma once
#include <new>
#include <stdexcept>
#include <string>

namespace plenvor {

// The user has not supplied enough input for a page generator; what() is the message to show
// (UTF-8), in a warning box titled "提示".
class UserInputError : public std::runtime_error {
  public:
    explicit UserInputError(const std::string& message) : std::runtime_error(message) {}
};

// Memory ran out while making something; what() is "内存不足，无法完成：{task}" (UTF-8), the
// text of an error box "错误" (plenvor-compose prints it and exits with status 1). Nothing the
// caller holds has been changed or released. A std::bad_alloc, so code that handles any failed
// allocation handles this one too.
class OutOfMemory : public std::bad_alloc {
  public:
    explicit OutOfMemory(const std::string& task) : message_("内存不足，无法完成：" + task) {}
    const char* what() const noexcept override { return message_.what(); }

  private:
    std::runtime_error message_;  // copied without allocating, unlike a std::string
};

// The text that reports the failure `e` (UTF-8): its own what(), except that a std::bad_alloc
// which is not an OutOfMemory, and so names no task ("std::bad_alloc"), becomes the memory
// message for `task`. Allocates; call it where the memory has been given back.
inline std::string failure_reason(const std::exception& e, const std::string& task) {
    if (dynamic_cast<const std::bad_alloc*>(&e) && !dynamic_cast<const OutOfMemory*>(&e))
        return OutOfMemory(task).what();
    return e.what();
}

}  // namespace plenvor
