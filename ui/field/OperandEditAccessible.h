// What a screen reader finds of an operand field: an editable single-line text with the
// field's accessible name, whose text it can read, select and change.
#pragma once

namespace vellaro::ui {

// Makes Qt's accessibility ask this program for the interface of every OperandEdit.
// Idempotent; the field's constructor calls it.
void installOperandEditAccessibility();

}  // namespace vellaro::ui
