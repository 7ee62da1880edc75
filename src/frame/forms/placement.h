#pragma once
// Where a window of its own opens: centred on the main window (its parent's window) while that is
// shown, else on the screen, and always wholly on the screen.

class QWidget;

namespace velk::frame::forms {

// Moves the top-level `window` (not yet shown, or shown again) to the centre of its owner.
void CentreOnOwner(QWidget* window);

// Moves the top-level `window` onto its owner (a main window) below the owner's menu bar and
// toolbar, a third of the owner's width from its left edge, so the menu, the toolbar and the
// owner's first column stay in sight; wholly on the screen. Without a shown owner: centred on the
// screen.
void PlaceBelowBars(QWidget* window);

// From now on every modal window the program opens (boxes, dialogs, the Query Wizard) takes the
// keyboard focus as it is shown, which a server without a window manager does not give it; Return
// and Escape then reach it. REQUIRES a QApplication.
void GiveModalWindowsTheFocus();

}  // namespace velk::frame::forms
