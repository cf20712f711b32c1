#pragma once
// What the program takes from the desktop at start-up: Qt's own dialogs
// (files, folders, printer, page) in Italian from Qt's installed
// translations, and the icon theme of the toolbars.

namespace shell {

// Call once, after the application object exists. False when Qt's Italian
// translation is not installed (the dialogs then keep Qt's English).
bool setUpDesktop();

}  // namespace shell
