// Where QTextCursor's StartOfWord and EndOfWord stop, which the plain text edit's double
// click and its screen-reader face both follow: a run of separators is a word of its own,
// and blanks are what QChar calls spaces.
#pragma once

#include <QChar>

namespace vellaro::ui {

inline bool isWordSeparator(QChar c) {
    switch (c.unicode()) {
        case '.':
        case ',':
        case '?':
        case '!':
        case '@':
        case '#':
        case '$':
        case ':':
        case ';':
        case '-':
        case '<':
        case '>':
        case '[':
        case ']':
        case '(':
        case ')':
        case '{':
        case '}':
        case '=':
        case '/':
        case '+':
        case '%':
        case '&':
        case '^':
        case '*':
        case '\'':
        case '"':
        case '`':
        case '~':
        case '|':
        case '\\':
            return true;
        default:
            return false;
    }
}

inline bool isWordBlank(QChar c) {
    return c.isSpace();
}

}  // namespace vellaro::ui
