/*
 * Pairs the menu's image names with pictures of the icon theme, and loads the installed copies as
 * icons. The two halves meet only on disk: menuPictures exposes the table of names and theme
 * files, while menuIcon never consults it and builds a path from the name it is given. A picture
 * in Resource/menu therefore loads even when the table has no entry for it, and a table entry
 * shows nothing until its file is there.
 */
#include "shell/icons.h"

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <array>

#include "kit/paths.h"

namespace shell {

namespace {

// Coloured pictures where the theme has a fitting one at 16 x 16, its
// symbolic ones otherwise.
constexpr std::array<MenuPicture, 48> kPictures{{
    {"Address", "mimetypes/x-office-address-book.png"},
    {"Stampante", "devices/printer.png"},
    {"Stampante1", "actions/document-print-symbolic.symbolic.png"},
    {"Pagina", "actions/document-page-setup-symbolic.symbolic.png"},
    {"OpenDoc", "places/folder-open.png"},
    {"Magazzino", "mimetypes/package-x-generic.png"},
    {"Archivio", "places/folder-documents.png"},
    {"Listino1", "places/folder-download.png"},
    {"Commesse", "categories/applications-engineering-symbolic.symbolic.png"},
    {"Archivio2", "places/folder.png"},
    {"Elabora1", "actions/system-run-symbolic.symbolic.png"},
    {"Refresh", "actions/view-refresh-symbolic.symbolic.png"},
    {"Manodopera", "legacy/accessories-calculator-symbolic.symbolic.png"},
    {"Preventivo", "mimetypes/x-office-document.png"},
    {"Conferma", "emblems/emblem-ok-symbolic.symbolic.png"},
    {"Money", "mimetypes/x-office-spreadsheet.png"},
    {"Aggiungi", "actions/list-add-symbolic.symbolic.png"},
    {"NewDoc", "actions/document-new-symbolic.symbolic.png"},
    {"Fattura", "emblems/emblem-documents-symbolic.symbolic.png"},
    {"Archivio3", "places/folder-saved-search.png"},
    {"Scadenze", "mimetypes/x-office-calendar.png"},
    {"Evadi", "actions/send-to-symbolic.symbolic.png"},
    {"Richiesta", "actions/document-send-symbolic.symbolic.png"},
    {"Ordine", "mimetypes/x-package-repository.png"},
    {"CaricoSca", "status/network-transmit-receive-symbolic.symbolic.png"},
    {"Parametri1", "actions/address-book-new-symbolic.symbolic.png"},
    {"Azienda", "places/user-home.png"},
    {"Clienti", "legacy/system-users-symbolic.symbolic.png"},
    {"Dipend", "status/avatar-default-symbolic.symbolic.png"},
    {"Dipend1", "legacy/user-info-symbolic.symbolic.png"},
    {"Presenze", "status/appointment-soon-symbolic.symbolic.png"},
    {"Tabella", "actions/view-grid-symbolic.symbolic.png"},
    {"Setup", "emblems/emblem-system-symbolic.symbolic.png"},
    {"Parametri", "actions/view-list-ordered-symbolic.symbolic.png"},
    {"Modifica", "actions/document-edit-symbolic.symbolic.png"},
    {"Elabora", "categories/preferences-system-symbolic.symbolic.png"},
    {"Backup", "devices/drive-harddisk.png"},
    {"zip", "devices/media-zip-symbolic.symbolic.png"},
    {"Config", "categories/preferences-other-symbolic.symbolic.png"},
    {"Archivio1", "places/folder-templates.png"},
    {"DesignReport", "mimetypes/x-office-drawing.png"},
    {"ZazoVez", "legacy/accessories-text-editor-symbolic.symbolic.png"},
    {"Elimina", "places/user-trash.png"},
    {"Scanner", "devices/scanner-symbolic.symbolic.png"},
    {"Pdf", "actions/document-print-preview-symbolic.symbolic.png"},
    {"Operatori", "status/dialog-password-symbolic.symbolic.png"},
    {"Esci", "actions/application-exit-symbolic.symbolic.png"},
    // Not a menu item, but the same kind of picture: the login's close button.
    {"Annulla", "ui/window-close-symbolic.symbolic.png"},
}};

}  // namespace

// The span views a constant table with static storage, so it stays valid for the whole run and
// callers need not copy it. The array's size is written out: adding a picture means raising it
// too, and a size larger than the list would leave entries with null pointers.
std::span<const MenuPicture> menuPictures() { return kPictures; }

// For "Stampante" the path asked for is Resource/menu/Stampante.png. The file is read again on
// each call, and the QPixmap needs a running GUI application.
QIcon menuIcon(const QString& name) {
    if (name.isEmpty()) return {};
    const QString path = kit::ResolvePath(QStringLiteral("Resource/menu/") + name + QStringLiteral(".png"));
    if (!QFileInfo(path).isFile()) return {};
    QImage image;
    // A file that exists but cannot be decoded ends like a missing one, with an empty icon, so
    // callers have a single case to handle.
    if (!image.load(path)) return {};
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace shell
