// The undo history's budget, the same for the log and the fields: what a user takes back is
// a step (a paste of a million lines is one, as in Qt's edit block), and the history holds
// as many steps as fit in its memory, each step's records and removed texts counted. Old
// steps go whole, oldest first; the step one undo takes back now always stays.
#pragma once

#include <cstddef>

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

}  // namespace vellaro::ui
