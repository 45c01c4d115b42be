// The editors' keys as tables: each standard key of the desktop's keyboard scheme with what
// it does to the model. The first binding that matches a key runs, so a table's order is
// the order in which Qt's own editors try the keys.
#pragma once

#include <QKeyEvent>
#include <QKeySequence>

#include <cstddef>

namespace vellaro::ui {

template <typename Model>
struct KeyBinding {
    QKeySequence::StandardKey key;
    void (*run)(Model& model, const QKeyEvent& event);
};

// Runs the first binding of table that matches event; false when none does.
template <typename Model, std::size_t Size>
bool runKeyBinding(const KeyBinding<Model> (&table)[Size], Model& model, const QKeyEvent& event) {
    for (const KeyBinding<Model>& binding : table) {
        if (event.matches(binding.key)) {
            binding.run(model, event);
            return true;
        }
    }
    return false;
}

}  // namespace vellaro::ui
