// Operations of the main window that belong to subsystems not yet wired in. Each section is
// an empty stand-in: the subsystem replaces it with its real operations in a file of its own
// (mainwindow_<subsystem>.cpp) and deletes the section here. The shell calls these at the
// points of start-up and refresh where they belong, so nothing else needs to change.
#include "app/mainwindow.h"

namespace vexa {

} // namespace vexa
