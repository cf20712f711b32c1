#include "shell/desktop.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shell {

bool setUpDesktop() {
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italian);
    // Lives with the application, which uninstalls it when it goes.
    auto* qtItalian = new QTranslator(QCoreApplication::instance());
    const bool loaded = qtItalian->load(italian, QStringLiteral("qtbase"), QStringLiteral("_"),
                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(qtItalian);
    else
        delete qtItalian;

    // Toolbar pictures (the print preview's) from the desktop's icon theme;
    // without a desktop session, Debian's Adwaita.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    return loaded;
}

}  // namespace shell
