// Where the file dialogs open: the folder the form asks for, the nearest
// existing folder above it, or the program folder; never the root of the disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "kit/filedialog.h"
#include "kit/paths.h"
#include "support/installation.h"
#include "support/qt_printers.h"

namespace {

TEST(FileDialogs, StartInTheFormsFolderOrTheNearestOneThatExists) {
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).absolutePath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Foto/Articoli")));
    support::Cpath cpath(root);
    const QString program = QDir::cleanPath(kit::CPATH());
    const struct {
        QString asked;
        QString opens;
    } cases[] = {
        {QString(), program},                                            // nothing asked
        {QStringLiteral("   "), program},
        {QStringLiteral("Foto"), root + QStringLiteral("/Foto")},        // under the program folder
        {QStringLiteral("foto\\articoli"), root + QStringLiteral("/Foto/Articoli")},  // any case, backslashes
        {root + QStringLiteral("/Foto/Manca/Ancora"), root + QStringLiteral("/Foto")},  // nearest that exists
        {QStringLiteral("/nessuna/cartella/qui"), program},              // not the root of the disk
        {QStringLiteral("/"), program},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        EXPECT_EQ(QDir::cleanPath(kit::DialogStartFolder(c.asked)), c.opens);
    }
}

}  // namespace
