#pragma once

#include <QString>

class QDialog;
class QFont;
class QMessageBox;
class QWidget;

namespace vexa {

// Window managers draw a dialog's title in a bold font beside an icon and up to three buttons,
// and cut it short when the window is narrower than that: "Check f…pdates". A dialog made by
// the program is kept at least this wide.

// Width a window needs for the title bar to show `title` whole, in `font` (the application's).
int title_bar_width(const QString &title, const QFont &font);
// Widens the box so its title shows whole. Call once its texts and buttons are set: a message
// box lays itself out again when they change.
void fit_title(QMessageBox &box);
// The same for any other dialog, by its minimum width.
void fit_title(QDialog &dialog);
// Whether the window, as shown, is wide enough for its title.
bool title_fits(const QWidget &window);

} // namespace vexa
