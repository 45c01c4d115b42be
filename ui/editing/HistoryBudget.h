// The undo history's budget, the same for the log and the fields: what a user takes back is
// a step (a paste of a million lines is one, as in Qt's edit block), and the history holds
// as many steps as fit in its memory, each step's records and removed texts counted. Old
// steps go whole, oldest first; the step one undo takes back now always stays.
#pragma once

#include <QChar>
#include <QString>

#include <cstddef>
#include <vector>

namespace vellaro::ui {

// 128 MiB per editor: a paste of 10^6 lines (about 2 x 10^6 records) and the deletion of a
// line of 10^7 characters (20 MB) three times over fit together, and the three editors of
// the window at their limit stay below what Qt's own plain text edit took for one such
// line.
inline constexpr std::size_t HistoryMemoryBudget = std::size_t{128} << 20;

// How many of the oldest records go so that a history of `memory` bytes fits its budget:
// none while it fits; else whole steps, down to seven eighths of the budget, so that a
// history at its limit is not shifted at every keystroke. `undone` is the number of records
// in effect (the rest can be redone); startsStep(i) tells whether record i begins a step,
// memoryOf(i) what record i holds.
template <typename StartsStep, typename MemoryOf>
std::size_t oldStepsOverBudget(std::size_t memory, std::size_t undone, StartsStep&& startsStep, MemoryOf&& memoryOf) {
    if (memory <= HistoryMemoryBudget) {
        return 0;
    }
    // The start of the step that one undo takes back now.
    std::size_t lastStep = undone;
    while (lastStep > 0 && !startsStep(--lastStep)) {
    }
    std::size_t dropped = 0;
    while (dropped < lastStep && memory > HistoryMemoryBudget / 8 * 7) {
        do {
            memory -= memoryOf(dropped);
            ++dropped;
        } while (dropped < lastStep && !startsStep(dropped));
    }
    return dropped;
}

// What a text the history keeps costs it, in bytes.
inline std::size_t textMemory(const QString& text) noexcept {
    return static_cast<std::size_t>(text.size()) * sizeof(QChar);
}

// A new record ends what could be redone: those records go, with their texts.
template <typename Record>
void dropRedoable(std::vector<Record>& history, std::size_t undone, std::size_t& textBytes) {
    for (std::size_t i = undone; i < history.size(); ++i) {
        textBytes -= textMemory(history[i].text);
    }
    history.resize(undone);
}

// Drops the oldest steps of a history while it is over its budget: its records, each with
// the text it keeps (textBytes counts them all), of which undone are in effect.
template <typename Record, typename StartsStep>
void trimOldSteps(std::vector<Record>& history, std::size_t& undone, std::size_t& textBytes, StartsStep&& startsStep) {
    const auto memoryOf = [&](std::size_t i) { return sizeof(Record) + textMemory(history[i].text); };
    const std::size_t dropped =
            oldStepsOverBudget(history.size() * sizeof(Record) + textBytes, undone, startsStep, memoryOf);
    for (std::size_t i = 0; i < dropped; ++i) {
        textBytes -= textMemory(history[i].text);
    }
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(dropped));
    undone -= dropped;
}

}  // namespace vellaro::ui
