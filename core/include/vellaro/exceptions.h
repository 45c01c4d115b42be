// The error classes that reach the user. The message is UTF-16 text, as the user sees it.
#pragma once

#include <exception>
#include <string>

namespace vellaro {

// Base of every error the program reports to the user.
class Exception : public std::exception {
public:
    explicit Exception(std::u16string message);

    const std::u16string& Message() const noexcept { return message_; }
    // The message in UTF-8, for diagnostics outside the window.
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

// An operand text that cannot be read as a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vellaro
