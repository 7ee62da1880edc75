#pragma once
// Where a window of its own opens: centred on the main window (its parent's window) while that is
// shown, else on the screen, and always wholly on the screen.

class QWidget;

namespace velk::frame::forms {

// Moves the top-level `window` (not yet shown, or shown again) to the centre of its owner.
void CentreOnOwner(QWidget* window);

}  // namespace velk::frame::forms
