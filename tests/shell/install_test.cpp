// The installation step: the real velmaris-install laying out a folder, what
// it leaves there (tables, folders, settings, templates, bitmaps, pictures,
// hashed secrets), a second run that must keep the data, and the refusals.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "kit/dataset.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "shell/icons.h"
#include "shell/installation.h"
#include "shell/secrets.h"
#include "xbase/table.h"
#include "xbase/text.h"
#include "support/installation.h"
#include "support/printers.h"
#include "support/programs.h"
#include "support/qt_files.h"

namespace {

const QString kCatalogue = support::shippedCatalogue();
// Accented letters on purpose: the login folds case the way the tables do.
const QString kAdminName = QStringLiteral("Niccolò");
const QString kAdminPassword = QStringLiteral("Pàss-Word9");

using Outcome = support::InstallOutcome;
using support::runInstaller;

Outcome installWithAdmin(const QString& dir, const QString& name = kAdminName, const QString& password = kAdminPassword) {
    // Passes both administrator options, so the installer has nothing to ask for and can run
    // without a terminal.
    return runInstaller({dir, QStringLiteral("--admin-name"), name, QStringLiteral("--admin-password"), password});
}

// Character fields are padded to their width, so the padding is cut before comparing. The result
// is still in the tables' code page; text() below also decodes it, which accented values need.
std::string trimmed(const xbase::Value& v) { return std::string(xbase::trim(v.text())); }
QString text(const xbase::Value& v) { return kit::fromTable(trimmed(v)); }

std::unique_ptr<xbase::Table> openTable(const QString& dir, const QString& table) {
    return xbase::Table::open(QFile::encodeName(kit::ResolvePath(dir, table)).toStdString(),
                              xbase::OpenOptions{true, true});
}

using support::readAll;

// The key colour with its tolerance: every channel at most 16.
bool transparent(QRgb c) { return qRed(c) <= 16 && qGreen(c) <= 16 && qBlue(c) <= 16; }

// One installation shared by the tests that only look at it.
class Installed : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Since the tests share this folder, one that
    // changed it would affect those that follow; tests that need to alter an installation make
    // their own.
    static void SetUpTestSuite() {
        tmp_ = new QTemporaryDir;
        // A subfolder that does not exist yet, so the installer has to create the installation
        // folder itself.
        dir_ = tmp_->filePath(QStringLiteral("Velmaris"));
        run_ = new Outcome(installWithAdmin(dir_));
    }
    static void TearDownTestSuite() {
        delete run_;
        // Destroying the temporary directory object also removes the installed files from disk.
        delete tmp_;
    }
    // A fatal failure here skips the test body, so a failed installation shows its error output
    // once per test and not a trail of missing files.
    void SetUp() override { ASSERT_EQ(run_->exitCode, 0) << run_->err.toStdString(); }
    static QString path(const QString& rel) { return kit::ResolvePath(dir_, rel); }

    static QTemporaryDir* tmp_;
    static QString dir_;
    static Outcome* run_;
};
QTemporaryDir* Installed::tmp_ = nullptr;
QString Installed::dir_;
Outcome* Installed::run_ = nullptr;

TEST_F(Installed, EveryCatalogueTableOpensWithItsStructureAndStartingRows) {
    QString error;
    const auto cat = shell::readCatalogue(kCatalogue, &error);
    // Stops here if the catalogue cannot be read, since the lines below dereference it.
    ASSERT_TRUE(cat) << error.toStdString();
    for (const char* name : {"Dati/Operat.Dbf", "Dati/OperAbil.Dbf", "Dati/NuovOperAbil.Dbf", "Report/Reports.dbf",
                             "Dati/Servizio.dbf"})
        EXPECT_TRUE(cat->find(QString::fromLatin1(name))) << name;
    for (const shell::CatalogueTable& t : cat->tables) {
        SCOPED_TRACE(t.table.toStdString());
        auto table = openTable(dir_, t.table);
        const xbase::Structure want(t.fields);
        const xbase::Structure& have = table->structure();
        // Has to be fatal: the loop below indexes both structures up to the wanted count.
        ASSERT_EQ(have.count(), want.count());
        for (int i = 0; i < want.count(); ++i) {
            EXPECT_EQ(have[i].name, want[i].name);
            EXPECT_EQ(have[i].type, want[i].type) << want[i].name;
            EXPECT_EQ(have[i].width, want[i].width) << want[i].name;
            EXPECT_EQ(have[i].decimals, want[i].decimals) << want[i].name;
        }
        // The registry also holds one row per shipped template.
        const size_t shipped = t.table == QStringLiteral("Report/Reports.dbf") ? cat->reports.size() : 0;
        // For the report registry the expected count is its starting rows plus the number of
        // reports in the catalogue; for other tables it is the starting rows alone.
        EXPECT_EQ(table->recordCount(), t.rows.size() + shipped);
    }
}

TEST_F(Installed, PasswordFieldsHoldAHash) {
    // A sample hash, used only for its length. The secret behind it does not matter here.
    const QString hash = shell::hashSecret(QStringLiteral("x"));
    for (auto [table, field] : {std::pair{"Dati/Operat.Dbf", "PASSWORD"}, std::pair{"Dati/OperAbil.Dbf", "PASSOPER"},
                                std::pair{"Dati/NuovOperAbil.Dbf", "PASSOPER"}}) {
        auto t = openTable(dir_, QString::fromLatin1(table));
        const xbase::Field& f = t->structure()[t->structure().require(field)];
        // The fields must be at least 20 characters wider than a present hash. A field that is too
        // narrow would cut the hash, and a cut hash can no longer be verified.
        EXPECT_GE(f.width, hash.size() + 20) << table;
    }
}

TEST_F(Installed, NewOperatorRightsAreTheEightMenuGroupsAllEnabled) {
    // Group name and how many of its sixteen flags name a menu item.
    const std::vector<std::pair<QString, int>> groups = {
        {QStringLiteral("Parametri Stampa"), 3},  {QStringLiteral("Gestione Archivi"), 4},
        {QStringLiteral("Gestione preventivi"), 3}, {QStringLiteral("Gestione Vendita"), 4},
        {QStringLiteral("Gestione materiali"), 11}, {QStringLiteral("Anagrafiche"), 4},
        {QStringLiteral("Tabelle"), 3},           {QStringLiteral("Utilità"), 8}};
    // The records must come in the order of the list above, because the loop walks the table and
    // the list side by side.
    auto t = openTable(dir_, QStringLiteral("Dati/NuovOperAbil.Dbf"));
    ASSERT_EQ(t->recordCount(), 8u);
    t->goTop();
    for (const auto& [group, items] : groups) {
        SCOPED_TRACE(group.toStdString());
        ASSERT_FALSE(t->eof());
        EXPECT_EQ(text(t->get("NOMEMENU")), group);
        EXPECT_EQ(text(t->get("NOMEMENU1")), group);  // flag 1 is the group's own submenu
        EXPECT_FALSE(text(t->get("MEMOMENU")).isEmpty());
        EXPECT_TRUE(text(t->get("NICKOPER")).isEmpty());
        for (int i = 1; i <= 16; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_TRUE(t->get("MENU" + n).logical()) << "MENU" << i;
            // Names are present up to the group's item count and blank after it. For "Parametri
            // Stampa", with 3 items, NOMEMENU1 to NOMEMENU3 are filled and NOMEMENU4 to NOMEMENU16
            // are empty, though all sixteen MENU flags are true.
            EXPECT_EQ(text(t->get("NOMEMENU" + n)).isEmpty(), i > items) << "NOMEMENU" << i;
        }
        t->skip();
    }
    // Spot checks against the menu's own captions.
    t->goTo(5);
    // Record numbers start at 1, so record 5 is the fifth group, "Gestione materiali", and record
    // 4 below is "Gestione Vendita".
    EXPECT_EQ(text(t->get("NOMEMENU11")), QStringLiteral("Carico/ Scarico"));
    t->goTo(4);
    EXPECT_EQ(text(t->get("NOMEMENU4")), QStringLiteral("Scandenzario"));
}

TEST_F(Installed, ServiceRecordStartsEveryCounter) {
    auto t = openTable(dir_, QStringLiteral("Dati/Servizio.dbf"));
    ASSERT_EQ(t->recordCount(), 1u);
    t->goTop();
    // The year is the leading part of the document numbers. In 2024 the first P_N_DDT is
    // 2024000001, with six digits after the year, and the first P_N_DLI is 20240001, with four.
    const long long year = QDate::currentDate().year();
    EXPECT_EQ(t->get("P_N_DDT").number(), xbase::Decimal(year * 1000000 + 1));
    EXPECT_EQ(t->get("P_N_DLI").number(), xbase::Decimal(year * 10000 + 1));
    // Credit notes share N_FATT with invoices: a range of their own.
    EXPECT_EQ(t->get("P_N_NC").number(), xbase::Decimal(year * 10000 + 1));
    for (const char* counter : {"P_ANAGRA", "P_PREV", "P_COMM", "P_RICHI", "P_ORDINE", "P_N_FATT", "P_CONS"})
        EXPECT_EQ(t->get(counter).number(), xbase::Decimal(1)) << counter;
    // Only required to be above zero, so the catalogue may change these two rates without breaking
    // the test.
    EXPECT_GT(t->get("MO_RIF").number(), xbase::Decimal(0));
    EXPECT_GT(t->get("COSTO_KM").number(), xbase::Decimal(0));
    // No document has been issued yet, so the last-used dates must be blank, not the day of
    // installation.
    for (const char* date : {"DATA_DDT", "DATA_DLI", "DATA_FATT", "DATA_NC"})
        EXPECT_TRUE(t->get(date).date().isEmpty()) << date;
}

TEST_F(Installed, FoldersExist) {
    for (const char* folder :
         {"Dati", "Preven", "Preven/Liste", "Preven/Allegati", "Preven/RTF", "Commesse", "Ordini", "Richieste", "Ddt",
          "Dipend", "Tracciati", "Report", "Indici", "PDF/Preventivi", "PDF/DDTDLI", "PDF/Fatture", "PDF/Ordini",
          "PDF/Conformita", "Foto", "Lingua", "Resource", "Resource/menu", "Help"})
        EXPECT_TRUE(QFileInfo(dir_ + QLatin1Char('/') + QString::fromLatin1(folder)).isDir()) << folder;
}

TEST_F(Installed, SettingsFileHoldsTheDefaults) {
    namespace K = kit::VelmarisKeys;
    const kit::TIni ini(path(QStringLiteral("Velmaris.Ini")));
    // Checks that the key is really in the file. A value equal to its default does not show that
    // by itself, hence this call before the comparisons below.
    auto present = [&](const char* section, const char* key) {
        EXPECT_TRUE(ini.Value(QString::fromLatin1(section), QString::fromLatin1(key))) << section << " " << key;
    };
    std::vector<kit::IniLogical> logicals = {K::ReportDesign,    K::ReportFr3,       K::PrevTipoStampa,
                                             K::PrevGenPdf,      K::DdtdliDatiTrasp, K::DdtdliAnteprima,
                                             K::DdtdliGeneraPdf, K::FatAnteprima,    K::FatGeneraPdf,
                                             K::FatDatiTrasp};
    // The dossier choices join the list so that they get the same two checks, presence and default
    // value.
    logicals.insert(logicals.end(), K::DossierChoices.begin(), K::DossierChoices.end());
    for (const auto& k : logicals) {
        present(k.section, k.key);
        EXPECT_EQ(ini.Read(k), k.def) << k.section << " " << k.key;
    }
    std::vector<kit::IniNumber> numbers = {K::MenuStile};
    numbers.insert(numbers.end(), K::Tariffe.begin(), K::Tariffe.end());
    for (const auto& k : numbers) {
        present(k.section, k.key);
        EXPECT_EQ(ini.Read(k), xbase::Decimal(k.def)) << k.key;
    }
    for (const auto& k : {K::DdtdliOraTrasp, K::FatOraTrasp}) {
        present(k.section, k.key);
        EXPECT_EQ(ini.Read(k), QStringLiteral("07:45:00"));
    }
    // Only the presence of this key is checked, not its value.
    present(K::DestinazioneOrdini.section, K::DestinazioneOrdini.key);
    // Folders are written out as paths under this installation.
    const std::pair<kit::IniFolder, QString> folders[] = {
        {K::PathImmMagazzino, QStringLiteral("/Foto")},
        {K::PathPdfPreventivi, QStringLiteral("/PDF/Preventivi")},
        {K::PathPdfDdt, QStringLiteral("/PDF/DDTDLI")},
        {K::PathPdfFatture, QStringLiteral("/PDF/Fatture")},
        {K::PathDati, QStringLiteral("/")}};
    for (const auto& [k, under] : folders) {
        present(k.section, k.key);
        // Expected values are absolute: the installation folder followed by the part in the list.
        // For PathDati that part is a lone slash, so the stored path is the installation folder
        // with a slash at its end.
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(k.section), QString::fromLatin1(k.key)), dir_ + under) << k.key;
    }
    // Today's date as a stored value would stay the installation's date.
    EXPECT_FALSE(ini.Value(QStringLiteral("DDTDLI"), QStringLiteral("DATA_TRASP")));
    EXPECT_FALSE(ini.Value(QStringLiteral("DATA_PRESENZE"), QStringLiteral("DATA INIZIO")));
}

TEST_F(Installed, MailTemplatesAreWindowsTextWithCrlf) {
    for (const char* file : {"mailprev.txt", "mailord.txt", "mailfatt.txt"}) {
        SCOPED_TRACE(file);
        const QByteArray bytes = readAll(path(QStringLiteral("Tracciati/") + QString::fromLatin1(file)));
        ASSERT_GT(bytes.size(), 40);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                // The test on i keeps a line feed in the very first byte from reading before the
                // start of the data. The failure is fatal, so a file with plain line ends gives
                // one message and not one per line.
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
            }
        }
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // No UTF-8: a lead byte followed by a continuation byte would be one.
        for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
            // An "à" saved as UTF-8 would be the bytes C3 A0, which fits the pattern. In the
            // Windows code page it is the single byte E0, and the space or letter after it is
            // below 0x80, so it does not match. The loop stops one byte early because it looks at
            // pairs.
            const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
            EXPECT_FALSE(a >= 0xC2 && a <= 0xF4 && b >= 0x80 && b <= 0xBF) << "UTF-8 at " << i;
        }
        // Decoding from the tables' code page and finding a known word shows that the template has
        // readable text, not just the right line ends.
        const QString body = kit::fromTable(bytes.toStdString());
        EXPECT_TRUE(body.contains(QStringLiteral("saluti"))) << body.toStdString();
    }
}

TEST_F(Installed, ShapeBitmapsAreBlackOutsideTheShape) {
    const std::pair<const char*, QSize> bitmaps[] = {{"Resource/Sagoma1.bmp", QSize(1040, 80)},
                                                     {"Resource/login.bmp", QSize(335, 182)}};
    for (const auto& [file, size] : bitmaps) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFile::exists(dir_ + QLatin1Char('/') + QString::fromLatin1(file)));  // the exact name
        const QByteArray bytes = readAll(path(QString::fromLatin1(file)));
        ASSERT_TRUE(bytes.startsWith("BM"));
        QImage image;
        // The format is named, so the data must decode as a bitmap and not as whatever other type
        // the image reader might recognise.
        ASSERT_TRUE(image.loadFromData(bytes, "BMP"));
        ASSERT_EQ(image.size(), size);
        // These are the last valid coordinates, not the sizes: 1040 by 80 gives 1039 and 79, with
        // the centre at (519,39).
        const int w = size.width() - 1, h = size.height() - 1;
        // Besides the four outermost pixels, two points lying two pixels in from opposite corners
        // must be transparent, so a corner missing just one pixel is not enough.
        for (QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h), QPoint(2, 2), QPoint(w - 2, h - 2)})
            EXPECT_TRUE(transparent(image.pixel(corner))) << corner.x() << "," << corner.y();
        // The shape itself: the middle of every edge and the centre.
        for (QPoint inside : {QPoint(w / 2, h / 2), QPoint(w / 2, 1), QPoint(w / 2, h - 1), QPoint(1, h / 2), QPoint(w - 1, h / 2)})
            EXPECT_FALSE(transparent(image.pixel(inside))) << inside.x() << "," << inside.y();
    }
}

TEST_F(Installed, EveryMenuImageHasAPicture) {
    // The image names the menu uses, and the login's close button.
    const char* names[] = {"Address",   "Stampante", "Stampante1",  "Pagina",     "OpenDoc",   "Magazzino",  "Archivio",
                           "Listino1",  "Commesse",  "Archivio2",   "Elabora1",   "Refresh",   "Manodopera", "Preventivo",
                           "Conferma",  "Money",     "Aggiungi",    "NewDoc",     "Fattura",   "Archivio3",  "Scadenze",
                           "Evadi",     "Richiesta", "Ordine",      "CaricoSca",  "Parametri1", "Azienda",   "Clienti",
                           "Dipend",    "Dipend1",   "Presenze",    "Tabella",    "Setup",     "Parametri",  "Modifica",
                           "Elabora",   "Backup",    "zip",         "Config",     "Archivio1", "DesignReport", "ZazoVez",
                           "Elimina",   "Scanner",   "Pdf",         "Operatori",  "Esci",      "Annulla"};
    // The menuIcon calls below name no folder, so this object is what ties them to the
    // installation under test. It has to exist before the first of them.
    support::Cpath cpath(dir_);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The file is loaded directly first, which checks its exact name and size; menuIcon is
        // then asked for the same picture by its bare name.
        QImage image(dir_ + QStringLiteral("/Resource/menu/") + QString::fromLatin1(name) + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_FALSE(shell::menuIcon(QString::fromLatin1(name)).isNull());
    }
    EXPECT_FALSE(shell::menuIcon(QStringLiteral("stampante")).isNull());  // any letter case
    // An unknown name and an empty one both give a null icon, not an error.
    EXPECT_TRUE(shell::menuIcon(QStringLiteral("NonEsiste")).isNull());
    EXPECT_TRUE(shell::menuIcon(QString()).isNull());
}

TEST_F(Installed, SecretsFileHoldsOnlyHashes) {
    const QByteArray bytes = readAll(path(QStringLiteral("Installazione.ini")));
    // Without this an empty file would pass every check below.
    ASSERT_FALSE(bytes.isEmpty());
    for (const QString& secret : {kAdminName, kAdminPassword}) {
        // The login ignores letter case, so a folded copy would give the secret away as much as
        // the typed form; all three spellings are searched for.
        for (const QString& form : {secret, secret.toUpper(), secret.toLower()}) {
            EXPECT_FALSE(bytes.contains(form.toUtf8())) << form.toStdString();
            // Searched a second time in the tables' code page, because the accented letters have
            // other bytes there: "ò" is two bytes in UTF-8 but one in the tables.
            EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(kit::toTable(form)))) << form.toStdString();
        }
    }
    // Nor does the installer print them.
    for (const QString& secret : {kAdminName, kAdminPassword}) {
        EXPECT_FALSE(run_->out.contains(secret, Qt::CaseInsensitive));
        EXPECT_FALSE(run_->err.contains(secret, Qt::CaseInsensitive));
    }
}

mode_t modeOf(const QString& file) {
    struct stat st {};
    // The mask drops the file type and keeps the permission bits. A file that cannot be examined
    // gives 0, which fails a comparison with 0600.
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(Installed, TheGuideIsInstalledAsShipped) {
    const QByteArray shipped = readAll(support::sourceFile(QStringLiteral("installation/Help/VL2011.html")));
    // Needed because two empty results would compare equal and the test would pass without a
    // guide.
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(readAll(path(QStringLiteral("Help/VL2011.html"))), shipped);
}

TEST_F(Installed, SecretsFileIsReadableByItsOwnerOnly) {
    // Read and write for the owner, nothing for group or others.
    EXPECT_EQ(modeOf(path(QStringLiteral("Installazione.ini"))), mode_t{0600});
}

// A file written before, readable by everyone, is closed up by the next secret written.
TEST(Reinstall, ClosesUpASecretsFileOthersCouldRead) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("inst"));
    ASSERT_EQ(installWithAdmin(dir).exitCode, 0);
    const QString file = kit::ResolvePath(dir, QStringLiteral("Installazione.ini"));
    // Loosens the permissions by hand, to stand for a file written earlier with wider access.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // No administrator options are given; the run still succeeds because the first installation
    // has already stored that pair.
    ASSERT_EQ(runInstaller({dir, QStringLiteral("--delete-password"), QStringLiteral("Cancella1")}).exitCode, 0);
    EXPECT_EQ(modeOf(file), mode_t{0600});
    EXPECT_TRUE(shell::hasDeleteAllSecret(dir + QLatin1Char('/')));
    // Writing the deletion password must leave the administrator's entries in the same file
    // intact.
    EXPECT_TRUE(shell::hasAdminSecrets(dir + QLatin1Char('/')));
}

TEST_F(Installed, AdministratorNameAndPasswordMatchWithoutRegardToCase) {
    support::Cpath cpath(dir_);
    // Blanks around a typed name are ignored and letter case is folded, but accents count:
    // "Niccolo" is not "Niccolò". A shorter or longer name does not match either.
    const std::pair<const char*, bool> names[] = {
        {"Niccolò", true}, {"NICCOLÒ", true}, {"niccolò", true}, {" Niccolò ", true},
        {"Niccolo", false}, {"Niccol", false}, {"Niccolò2", false}, {"", false}};
    for (const auto& [typed, ok] : names)
        EXPECT_EQ(shell::adminNameMatches(QString::fromUtf8(typed)), ok) << typed;
    // Unlike the name, the password is not trimmed: a leading blank makes it wrong. Case is
    // folded, accents still count.
    const std::pair<const char*, bool> passwords[] = {
        {"Pàss-Word9", true}, {"PÀSS-WORD9", true}, {"pàss-word9", true},
        {"Pass-Word9", false}, {"Pàss-Word", false}, {" Pàss-Word9", false}, {"", false}};
    for (const auto& [typed, ok] : passwords)
        EXPECT_EQ(shell::adminPasswordMatches(QString::fromUtf8(typed)), ok) << typed;
}

// --- secrets on their own

TEST(Secrets, HashesAreSaltedAndVerifyOnlyTheirSecret) {
    const QString a = shell::hashSecret(QStringLiteral("segreto"));
    const QString b = shell::hashSecret(QStringLiteral("segreto"));
    ASSERT_FALSE(a.isEmpty());
    // The same secret gives two different hashes because each has its own salt. Stored hashes can
    // therefore not be compared with each other; a check has to go through verifySecret.
    EXPECT_NE(a, b);
    // The prefix names the crypt scheme: "$y$" is yescrypt and "$6$" is SHA-512. Either is
    // accepted, so the test does not depend on which one the system's crypt library offers.
    EXPECT_TRUE(a.startsWith(QStringLiteral("$y$")) || a.startsWith(QStringLiteral("$6$"))) << a.toStdString();
    EXPECT_TRUE(shell::verifySecret(QStringLiteral("segreto"), a));
    EXPECT_TRUE(shell::verifySecret(QStringLiteral("segreto"), b));
    // verifySecret is itself case sensitive. The case folding of the login must therefore happen
    // before a secret is hashed or checked.
    EXPECT_FALSE(shell::verifySecret(QStringLiteral("Segreto"), a));
    EXPECT_FALSE(shell::verifySecret(QStringLiteral("segret"), a));
    // Damaged or foreign stored values must be refused without an error. Among them are the secret
    // itself in plain text, which must not match by simple comparison, and "*0", the marker crypt
    // returns on failure.
    for (const char* stored : {"", "segreto", "*0", "$y$", "$y$j9T$nosalt"})
        EXPECT_FALSE(shell::verifySecret(QStringLiteral("segreto"), QString::fromLatin1(stored))) << stored;
}

TEST(Secrets, LoginUpperFoldsTheTablesLetters) {
    // "ß" and "µ" have no capital in the tables' code page and stay as they are. A general Unicode
    // upper-casing would turn "ß" into "SS" and change the length of the text.
    EXPECT_EQ(shell::loginUpper(QStringLiteral("àèìòù éç ÿ œ š ß µ abc")), QStringLiteral("ÀÈÌÒÙ ÉÇ Ÿ Œ Š ß µ ABC"));
    EXPECT_EQ(shell::loginUpper(QStringLiteral("ąб")), QStringLiteral("ąб"));  // not in the code page: kept
}

TEST(Secrets, NoAdministratorWithoutBothSettings) {
    QTemporaryDir tmp;
    support::Cpath cpath(tmp.path());
    // With no secrets file there is no administrator, so any name is refused; there is no built-in
    // one to fall back on.
    EXPECT_FALSE(shell::adminNameMatches(QStringLiteral("admin")));  // no file
    EXPECT_FALSE(shell::hasAdminSecrets(tmp.path()));

    // An empty name setting refuses every name, the empty one too.
    kit::TIni ini(shell::installSecretsPath(tmp.path()));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("AMMINISTRATORE"), QStringLiteral("NOME"), QString()));
    // The password entry is valid on purpose, so the refusals below can only come from the empty
    // name.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("AMMINISTRATORE"), QStringLiteral("PASSWORD"), shell::hashSecret(QStringLiteral("X"))));
    EXPECT_FALSE(shell::adminNameMatches(QString()));
    EXPECT_FALSE(shell::adminNameMatches(QStringLiteral("admin")));
    EXPECT_FALSE(shell::hasAdminSecrets(tmp.path()));

    // A name of blanks only is refused like an empty one, and the next call shows the same for an
    // empty password.
    EXPECT_FALSE(shell::writeAdminSecrets(tmp.path(), QStringLiteral("  "), QStringLiteral("x")));
    EXPECT_FALSE(shell::writeAdminSecrets(tmp.path(), QStringLiteral("admin"), QString()));
    // The refused calls have left nothing behind: "admin" is still unknown, although one of them
    // named it.
    EXPECT_FALSE(shell::adminNameMatches(QStringLiteral("admin")));
    ASSERT_TRUE(shell::writeAdminSecrets(tmp.path(), QStringLiteral("admin"), QStringLiteral("x")));
    EXPECT_TRUE(shell::adminNameMatches(QStringLiteral("ADMIN")));
    EXPECT_TRUE(shell::adminPasswordMatches(QStringLiteral("X")));
}

// --- a second run

TEST(Reinstall, KeepsTablesRecordsAndEditedSettingsAndAddsWhatIsMissing) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("inst"));
    ASSERT_EQ(installWithAdmin(dir).exitCode, 0);

    {
        // The block closes the table before the second run opens the same files.
        auto t = xbase::Table::open(QFile::encodeName(dir + QStringLiteral("/Dati/Operat.Dbf")).toStdString());
        xbase::Record r = t->blankRecord();
        r.set("NICKNAME", xbase::Value("MARIO"));
        // append returns the new record's number, and 0 means that nothing was added.
        ASSERT_NE(t->append(r), 0u);
    }
    kit::TIni ini(dir + QStringLiteral("/Velmaris.Ini"));
    ASSERT_TRUE(ini.Write(kit::VelmarisKeys::MenuStile, xbase::Decimal(1)));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("PATH"), QStringLiteral("DATI"), QStringLiteral("/altrove/")));
    const QString templ = dir + QStringLiteral("/Tracciati/mailprev.txt");
    {
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Stands for a template edited by the user; these exact bytes must still be there after
        // the second run.
        f.write("Testo mio\r\n");
    }
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/Report/Reports.dbf")));
    // The memo file goes together with its table, so the registry is missing as a whole and has to
    // be created afresh.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/Report/Reports.dbt")));
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/Resource/menu/Esci.png")));
    ASSERT_TRUE(QDir(dir + QStringLiteral("/PDF/Fatture")).removeRecursively());

    // No options: the administrator stays, nothing is asked.
    const Outcome again = runInstaller({dir});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();

    auto op = openTable(dir, QStringLiteral("Dati/Operat.Dbf"));
    // One record is the operator added above; the second run neither empties the table nor
    // replaces it.
    ASSERT_EQ(op->recordCount(), 1u);
    op->goTop();
    EXPECT_EQ(trimmed(op->get("NICKNAME")), "MARIO");
    // Starting rows go only into tables that are being created. If they were added again, this
    // table would have 2 records and the rights table below 16.
    EXPECT_EQ(openTable(dir, QStringLiteral("Dati/Servizio.dbf"))->recordCount(), 1u);
    EXPECT_EQ(openTable(dir, QStringLiteral("Dati/NuovOperAbil.Dbf"))->recordCount(), 8u);
    // Opening throws when the table is missing or unreadable, so this shows that the deleted
    // registry is back.
    EXPECT_NO_THROW(openTable(dir, QStringLiteral("Report/Reports.dbf")));
    EXPECT_EQ(ini.Read(kit::VelmarisKeys::MenuStile), xbase::Decimal(1));
    EXPECT_EQ(ini.ReadString(QStringLiteral("PATH"), QStringLiteral("DATI")), QStringLiteral("/altrove/"));
    EXPECT_EQ(readAll(templ), QByteArray("Testo mio\r\n"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/Resource/menu/Esci.png")).isFile());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/PDF/Fatture")).isDir());
    support::Cpath cpath(dir);
    // The pair stored by the first run still works, since the second run was given no new one.
    EXPECT_TRUE(shell::adminPasswordMatches(kAdminPassword));

    // With the options, the administrator is replaced.
    ASSERT_EQ(installWithAdmin(dir, QStringLiteral("capo"), QStringLiteral("nuova")).exitCode, 0);
    EXPECT_TRUE(shell::adminNameMatches(QStringLiteral("Capo")));
    // The old name must stop working: the new pair replaces it and is not added beside it.
    EXPECT_FALSE(shell::adminNameMatches(kAdminName));
    EXPECT_TRUE(shell::adminPasswordMatches(QStringLiteral("NUOVA")));
    // Changing the administrator leaves the operators table alone.
    EXPECT_EQ(op->recordCount(), 1u);
}

TEST(Reinstall, ExistingTableWithOtherStructureIsKeptAndReported) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("dati")));  // another letter case counts as the same folder
    // The file name differs in case from the catalogue's "Dati/Operat.Dbf" as well, so both folder
    // and table have to be found without regard to case.
    const std::string table = QFile::encodeName(dir + QStringLiteral("/dati/OPERAT.DBF")).toStdString();
    // Only two fields, with a PASSWORD of width 6, so the structure cannot match the catalogue's,
    // whose field has room for a hash.
    xbase::Table::create(table, {{"NICKNAME", 'C', 40, 0}, {"PASSWORD", 'C', 6, 0}});
    // The file's bytes from before the run; comparing them afterwards catches any rewrite, even
    // one that kept the records.
    const QByteArray before = readAll(QFile::decodeName(QByteArray::fromStdString(table)));

    // Called directly and not through the installer program, so that the warnings can be read one
    // by one.
    const shell::InstallReport report = shell::layOutInstallation(dir, kCatalogue);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(readAll(QFile::decodeName(QByteArray::fromStdString(table))), before);
    // A second folder differing only in case would split the data in two; the missing tables go
    // into the existing "dati" instead.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/Dati")));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/dati/Servizio.dbf")));
    // Exactly one warning: the other tables did not exist and were created as the catalogue
    // describes them.
    ASSERT_EQ(report.warnings.size(), 1) << report.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(report.warnings[0].contains(QStringLiteral("Dati/Operat.Dbf")));
    // The warning names the table as the catalogue spells it and gives the field as found on disk,
    // type and width included.
    EXPECT_TRUE(report.warnings[0].contains(QStringLiteral("PASSWORD C 6"))) << report.warnings[0].toStdString();
}

// --- refusals: a clear message, and nothing laid out

TEST(InstallRefusals, MissingOrEmptyAdministratorChangesNothing) {
    // Each case has a label, the options passed and a piece of the expected message. The messages
    // hold accented letters, so they are decoded as UTF-8 before the comparison.
    const support::InstallerRefusal cases[] = {
        {"no options and no terminal", {}, "--admin-name"},
        {"name only", {QStringLiteral("--admin-name"), QStringLiteral("admin")}, "--admin-password"},
        {"empty name", {QStringLiteral("--admin-name"), QString(), QStringLiteral("--admin-password"), QStringLiteral("x")},
         "nome dell'amministratore non può essere vuoto"},
        {"blank name", {QStringLiteral("--admin-name"), QStringLiteral("   "), QStringLiteral("--admin-password"), QStringLiteral("x")},
         "nome dell'amministratore non può essere vuoto"},
        {"empty password", {QStringLiteral("--admin-name"), QStringLiteral("admin"), QStringLiteral("--admin-password"), QString()},
         "password dell'amministratore non può essere vuota"},
        {"option without value", {QStringLiteral("--admin-name")}, "Manca il valore"},
        {"unknown catalogue",
         {QStringLiteral("--admin-name"), QStringLiteral("a"), QStringLiteral("--admin-password"), QStringLiteral("b"),
          QStringLiteral("--catalogue"), QStringLiteral("/nessuno/catalogo.json")},
         "catalogo"},
    };
    for (const support::InstallerRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        support::expectInstallerRefuses(c.options, QString::fromUtf8(c.message));
    }
}

TEST(InstallRefusals, CatalogueRowsThatDoNotFitStopBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        // JSON for the single field of the test table; the next member is the JSON of its single
        // row.
        const char* field;
        const char* value;  // JSON
        const char* message;
    };
    // Each case breaks one rule. "123.45" needs 6 characters where the width is 4, and "1.25" has
    // two decimals where one is allowed. "{ANNO}000001" becomes a four-digit year plus six digits,
    // 10 in all for a width of 8, so widths are judged after the year is put in. The last case has
    // an empty row, so the field definition alone must be refused.
    const Case cases[] = {
        {"text too long", R"({"name": "NOME", "kind": "C", "width": 3})", R"({"NOME": "ABCD"})", "NOME"},
        {"number too wide", R"({"name": "NUM", "kind": "N", "width": 4, "decimals": 2})", R"({"NUM": "123.45"})", "NUM"},
        {"too many decimals", R"({"name": "NUM", "kind": "N", "width": 6, "decimals": 1})", R"({"NUM": "1.25"})", "NUM"},
        {"year makes it too wide", R"({"name": "NUM", "kind": "N", "width": 8})", R"({"NUM": "{ANNO}000001"})", "NUM"},
        {"wrong kind", R"({"name": "FLAG", "kind": "L", "width": 1})", R"({"FLAG": "si"})", "FLAG"},
        {"bad date", R"({"name": "GIORNO", "kind": "D", "width": 8})", R"({"GIORNO": "31/12/2020"})", "GIORNO"},
        {"unknown field", R"({"name": "NOME", "kind": "C", "width": 3})", R"({"ALTRO": "A"})", "ALTRO"},
        {"bad width", R"({"name": "FLAG", "kind": "L", "width": 3})", R"({})", "FLAG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString catalogue = tmp.filePath(QStringLiteral("catalogue.json"));
        {
            QFile f(catalogue);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Both parts are filled in by one call, which replaces the markers in a single pass;
            // text from the first part is not searched for further markers.
            f.write(QStringLiteral(R"({"tables": [{"table": "Dati/Prova.dbf", "fields": [%1], "rows": [%2]}]})")
                        .arg(QString::fromLatin1(c.field), QString::fromLatin1(c.value))
                        .toUtf8());
        }
        // Not created here, so its absence at the end shows that the whole catalogue was checked
        // before anything was written to disk.
        const QString dir = tmp.filePath(QStringLiteral("inst"));
        const shell::InstallReport report = shell::layOutInstallation(dir, catalogue);
        EXPECT_FALSE(report.ok);
        // The message must name the offending field, so that whoever edits the catalogue can find
        // it.
        EXPECT_TRUE(report.error.contains(QString::fromLatin1(c.message))) << report.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir));
    }
}

}  // namespace
