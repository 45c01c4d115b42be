// A paragraph's direction from its first strong character, by either of the two rules Qt
// has for it. The text layout and the line edit take it as QString::isRightToLeft does:
// what an isolate (U+2066 to U+2069) holds does not count, and half a surrogate pair is no
// letter. The plain text edit's caret steps (and its screen-reader face) take a block's
// direction as QTextBlock::textDirection does: from the first strong character wherever
// it is, half a pair taken as its code unit.
#pragma once

#include <QStringView>
#include <Qt>

namespace vellaro::ui {

enum class DirectionRule { Layout, Block };

// The scan of a text for its first strong character, kept between edits: a text that only
// grows after its neutral start is not read again from the start.
class ParagraphDirection {
public:
    explicit ParagraphDirection(DirectionRule rule = DirectionRule::Layout) noexcept : rule_(rule) {}

    // The direction of text, which must be the text of the last call, edited only as
    // edited() was told since; left to right where no character is strong.
    Qt::LayoutDirection of(QStringView text);
    // The text changed from position on.
    void edited(int position) noexcept;

private:
    DirectionRule rule_;
    // [0, neutralPrefix_) holds no strong character outside an isolate, isolateDepth_ deep
    // at its end.
    int neutralPrefix_ = 0;
    int isolateDepth_ = 0;
    bool isolateSeen_ = false;  // an isolate's start or end within the prefix
    enum class Found : unsigned char { Unknown, LeftToRight, RightToLeft, None };
    Found found_ = Found::Unknown;  // Unknown: not yet scanned past the prefix
};

// The direction of a whole text by that rule, scanned once.
inline Qt::LayoutDirection paragraphDirection(QStringView text, DirectionRule rule) {
    return ParagraphDirection(rule).of(text);
}

}  // namespace vellaro::ui
