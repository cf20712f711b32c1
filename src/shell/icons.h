#pragma once
// The menu pictures: 16 x 16 PNG files in Resource/menu under the program
// folder, one per image name of the menu ("Stampante", "Magazzino", ...),
// copied there at installation from Debian's Adwaita icon theme.

#include <QIcon>
#include <QString>
#include <span>

namespace shell {

struct MenuPicture {
    const char* name;       // the image name the menu uses
    const char* themeFile;  // under the theme's 16x16 folder
};

// Every picture the installation puts in Resource/menu.
std::span<const MenuPicture> menuPictures();

// Resource/menu/<name>.png under CPATH, found whatever its letter case; an
// empty icon when there is no such picture.
QIcon menuIcon(const QString& name);

}  // namespace shell
