// How the user's own texts are shown inside the program's sentences. Only what is
// displayed changes; the texts and the messages that quote them stay whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vellaro/exceptions.h"

namespace vellaro {

// A quoted text of up to this many code units is shown whole. Qt breaks a word too wide
// for its box anywhere, line after line, and a box of some thousands of lines neither
// comes at once nor fits on a screen. A text of 64 digits with its quotes is some
// 500 pixels of the box's font, so the box stays within the 800 pixels of the narrowest
// screens, and every number a user would type (a double needs 17 digits) is shorter.
inline constexpr std::size_t LongestWholeQuote = 64;
// A longer one keeps this many code units of its beginning and of its end, about, so
// that the box still shows which text was refused.
inline constexpr std::size_t QuoteEndsKept = 30;
inline constexpr char16_t Ellipsis = u'\u2026';

// The text with its middle replaced by Ellipsis when it is longer than LongestWholeQuote;
// a character of two code units is never split.
std::u16string shortenedQuote(std::u16string_view text);

// The text set apart so that the direction of its characters cannot turn the sentence
// around it: a text of printable ASCII (and Ellipsis) is returned as it is; any other is put between
// FIRST STRONG ISOLATE (U+2068) and POP DIRECTIONAL ISOLATE (U+2069), which its own
// isolates can neither close early (an unmatched U+2069 in it is left out) nor keep
// open (each one it leaves open is closed before the last U+2069).
std::u16string isolated(std::u16string_view text);

// The message as the user is shown it: its quote, if it has one, shortened and isolated.
std::u16string displayedMessage(const Exception& error);

}  // namespace vellaro
