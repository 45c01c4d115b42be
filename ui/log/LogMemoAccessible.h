// What a screen reader finds of the log: an editable text of many lines with the log's
// accessible name, which it can read by character, word, sentence, line and paragraph,
// select, scroll to and change, and whose every edit and caret move it hears of.
#pragma once

namespace vellaro::ui {

// Makes Qt's accessibility ask this program for the interface of every LogMemo.
// Idempotent; the log's constructor calls it.
void installLogMemoAccessibility();

}  // namespace vellaro::ui
