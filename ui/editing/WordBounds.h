// Where QTextCursor's StartOfWord and EndOfWord stop, which the plain text edit's double
// click and its screen-reader face both follow: a run of separators is a word of its own,
// and blanks are what QChar calls spaces.
#pragma once

#include <QChar>
#include <QStringView>

#include <optional>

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

// Where StartOfWord goes from a column of a line: nowhere at the line's end after a blank
// or a separator, where the cursor does not move; the line's start stays; elsewhere the
// previous word step (previousWord, QTextLayout's) from just after the column.
template <typename PreviousWord>
std::optional<int> startOfWord(QStringView line, int column, PreviousWord previousWord) {
    const auto size = static_cast<int>(line.size());
    if (column == 0) {
        return 0;
    }
    if (column == size && (isWordBlank(line[column - 1]) || isWordSeparator(line[column - 1]))) {
        return std::nullopt;
    }
    return previousWord(column < size ? column + 1 : column);
}

// Where EndOfWord goes from a column of a line: past a run of separators, or of characters
// that are neither blanks nor separators; no further than end.
inline int endOfWord(QStringView line, int column, int end) {
    if (column >= end) {
        return column;
    }
    if (isWordSeparator(line[column])) {
        ++column;
        while (column < end && isWordSeparator(line[column])) {
            ++column;
        }
    } else {
        while (column < end && !isWordBlank(line[column]) && !isWordSeparator(line[column])) {
            ++column;
        }
    }
    return column;
}

}  // namespace vellaro::ui
