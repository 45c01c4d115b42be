// The error classes that reach the user. The message is UTF-16 text, as the user sees it.
#pragma once

#include "vellaro/config.h"

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

VELLARO_API_BEGIN
namespace vellaro {

// Base of every error the program reports to the user.
class Exception : public std::exception {
public:
    explicit Exception(std::u16string message);
    // A message that quotes a text the user gave: the quote is the length code units at
    // offset, both within the message.
    Exception(std::u16string message, std::size_t quoteOffset, std::size_t quoteLength);

    const std::u16string& Message() const noexcept { return message_; }
    // The part of the message that quotes the user's text; empty when it quotes none.
    std::u16string_view Quote() const noexcept {
        return std::u16string_view(message_).substr(quoteOffset_, quoteLength_);
    }
    std::size_t QuoteOffset() const noexcept { return quoteOffset_; }
    // The message in UTF-8, for diagnostics outside the window.
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::size_t quoteOffset_ = 0;
    std::size_t quoteLength_ = 0;
    std::string utf8_;
};

// An operand text that cannot be read as a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vellaro
VELLARO_API_END
