// The window's look: its colours and the style that draws its controls. They are the
// calculator's own, the same on every desktop: no platform theme, colour scheme or style
// override of the user's desktop changes them. The error box is not part of the window and
// follows the desktop.
#pragma once

#include <QPalette>

class QWidget;

namespace vellaro::ui {

// A light palette that sets every colour role in every colour group: dark text on white
// fields and light grey buttons.
QPalette lightPalette();

// Gives form and every control in it the light palette and Qt's Fusion style, which draws
// with the palette whatever style the desktop picked. Colours the controls set for
// themselves (the blue captions, the crimson labels) stay. Call it once the controls exist.
void applyLook(QWidget& form);

}  // namespace vellaro::ui
