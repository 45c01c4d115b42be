// What a key types, as Qt's text controls take it: shared by the fields and the log.
#pragma once

class QKeyEvent;

namespace vellaro::ui {

// Whether the key's text is typed into the text: printable, a format character (ZWNJ, ZWJ,
// marks of direction), private use or a surrogate pair, and a tab where tabs count as text
// (the log's, not a line edit's); Ctrl and Ctrl+Shift type nothing, AltGr does.
bool typesText(const QKeyEvent& event, bool tabIsText);

}  // namespace vellaro::ui
