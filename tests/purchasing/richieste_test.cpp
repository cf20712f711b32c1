// Material requests: sending a working list (numbers, rows, reservations,
// rows another workstation holds), the working-list files and their names.
#include <QObject>
#include <QVariant>
#include <memory>

#include "fixture.h"
#include "purchasing/richieste.h"
#include "support/workstation.h"

namespace {

using namespace purchasing;
using ptest::dec;

// One row of a working list as a test writes it. The quantity stays text until lista() passes it
// through dec, so a value such as "2.5" reaches the table as a decimal.
struct RigaLista {
    const char* codice;
    const char* qta;
};

// Gives each test an installation with three articles and two partners, the four shared tables
// open, and a second data source for the folder of working lists. A test builds a list with
// lista(), sends it with invia(), then reads RICMAT, the reservations and the counter back to see
// what the send wrote.
class RichiesteTest : public ptest::Installation {
protected:
    void SetUp() override {
        ptest::Installation::SetUp();
        addArticle("CAVO", "Cavo unipolare", "10");
        // The last argument gives TUBO a reservation of 1 before anything is sent. That tells
        // adding to QTA_PRENO from overwriting it: sending 2 must leave 3, not 2.
        addArticle("TUBO", "Tubo corrugato", "4", "1");
        addArticle("SCAT", "Scatola di derivazione", "0");
        addPartner(7, "C", "Bianchi Srl");
        // A partner of type F shares the register with the customer, so a lookup by name can meet
        // a partner that must not be taken as one.
        addPartner(8, "F", "Fornitore Spa");
        dati_ = new kit::TNtxDataSource(&owner_, QStringLiteral("Dati"));
        magazzi_ = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("Magazzi.dbf"));
        ricmat_ = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("RICMAT.DBF"));
        servizio_ = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("Servizio.dbf"));
        clienti_ = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("ANAGRA.DBF"));
        ASSERT_TRUE(magazzi_->setOpen(true) && ricmat_->setOpen(true) && servizio_->setOpen(true) &&
                    clienti_->setOpen(true));
        richieste_ = new kit::TNtxDataSource(&owner_, QStringLiteral("Richieste"));
    }

    // The installation as it starts, for the next case of a table.
    void fresh() {
        qDeleteAll(owner_.children());
        for (const char* d : {"Dati", "Richieste", "Indici"})
            QDir(dir_.path() + QStringLiteral("/") + QString::fromLatin1(d)).removeRecursively();
        // Runs the whole of this class's SetUp again, which writes the articles and partners anew
        // and points the data set members at newly opened tables. A list pointer from the case
        // before must not be used after this.
        SetUp();
    }

    // A new unsaved list holding these rows, open.
    kit::TDbfDataSet* lista(const std::vector<RigaLista>& righe) {
        const QString file = CreaListaNuova();
        EXPECT_FALSE(file.isEmpty());
        // The data source already stands for the folder, so only the file name is taken from the
        // path CreaListaNuova returns.
        auto* l = new kit::TDbfDataSet(&owner_, richieste_, QFileInfo(file).fileName());
        EXPECT_TRUE(l->setOpen(true));
        for (const RigaLista& r : righe) {
            // Rows are appended in the order given, so the first is record 1. The tests that lock
            // a record or go to one by number rely on this.
            EXPECT_TRUE(l->AddNew());
            l->Put(QStringLiteral("CODICE_RI"), QString::fromLatin1(r.codice));
            l->Put(QStringLiteral("QTA_RICHI"), QVariant::fromValue(dec(r.qta)));
            EXPECT_TRUE(l->Update());
        }
        return l;
    }

    // Counts what a walk over the data set shows, not the records written to the file: after the
    // "all empty" case two records were added and the count is 0. It leaves the cursor at the end,
    // so a caller that wants a row must position again.
    static size_t visibleRows(kit::TDbfDataSet* l) {
        size_t n = 0;
        for (l->GoTop(); !l->Eof(); l->Skip()) ++n;
        return n;
    }

    RisultatoInvio invia(kit::TDbfDataSet* l, const QString& cliente = QStringLiteral("Bianchi Srl")) {
        // The customer code is looked up from the same name that is sent, so the name and code
        // stored in RICMAT come from one source: "Bianchi Srl" goes with 7.
        Invio i{QDate(2026, 12, 27), cliente, CodiceCliente(clienti_, cliente)};
        return InviaRichiesta(*l, *ricmat_, *servizio_, *magazzi_, i);
    }

    // Parent of the data sources and data sets made here. As a member of the derived fixture it is
    // destroyed, and they with it, before the Installation base and the folder that base holds.
    QObject owner_;
    kit::TNtxDataSource* dati_ = nullptr;
    kit::TNtxDataSource* richieste_ = nullptr;
    kit::TDbfDataSet *magazzi_ = nullptr, *ricmat_ = nullptr, *servizio_ = nullptr, *clienti_ = nullptr;
};

struct SendCase {
    const char* name;
    std::vector<RigaLista> righe;
    int nulle;                               // the rows the question counts
    std::vector<std::pair<const char*, const char*>> sent;  // row number, code, in RICMAT order
    const char* prenoCavo;
    const char* prenoTubo;
    // The counter holds the next number to use and starts at 1: a send takes 1 and leaves 2, while
    // a list with nothing to send takes no number and leaves 1.
    long long counterAfter;
};

// In the case "3, 0, 2" the question counts one row, the zero is skipped without leaving a gap, so
// TUBO becomes row 002, and its reservation goes from 1 to 1 + 2 = 3. A negative quantity is not
// sent either, but the question does not count it: 0 and -2 give a count of 1.
TEST_F(RichiesteTest, SendNumbersTheRowsWithAQuantityAndReservesThem) {
    const std::vector<SendCase> cases = {
        {"5 and 0", {{"CAVO", "5"}, {"TUBO", "0"}}, 1, {{"001", "CAVO"}}, "5", "1", 2},
        {"3, 0, 2", {{"CAVO", "3"}, {"SCAT", "0"}, {"TUBO", "2"}}, 1, {{"001", "CAVO"}, {"002", "TUBO"}}, "3", "3", 2},
        {"negative not counted", {{"CAVO", "-1"}, {"TUBO", "0.5"}}, 0, {{"001", "TUBO"}}, "0", "1.5", 2},
        {"same article twice", {{"CAVO", "1"}, {"CAVO", "2.5"}}, 0, {{"001", "CAVO"}, {"002", "CAVO"}}, "3.5", "1", 2},
        {"all empty", {{"CAVO", "0"}, {"TUBO", "-2"}}, 1, {}, "0", "1", 1},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        kit::TDbfDataSet* l = lista(c.righe);
        EXPECT_EQ(RigheNulle(*l), c.nulle);
        const RisultatoInvio r = invia(l);
        EXPECT_EQ(r.esito, c.sent.empty() ? EsitoInvio::ListaVuota : EsitoInvio::Inviata);
        const std::vector<ptest::Riga> rows = requestRows();
        // The loop below indexes c.sent with the position in rows, so the sizes must agree first.
        // A failure here ends the whole test, not just this case.
        ASSERT_EQ(rows.size(), c.sent.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].numero, 1);
            EXPECT_EQ(rows[i].riga, c.sent[i].first);
            EXPECT_EQ(rows[i].codice, c.sent[i].second);
            EXPECT_EQ(rows[i].evasa, dec("0"));
            EXPECT_EQ(rows[i].cliente, "Bianchi Srl");
            EXPECT_EQ(rows[i].codCliente, 7);
        }
        EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec(c.prenoCavo));
        EXPECT_EQ(stored("TUBO", "QTA_PRENO"), dec(c.prenoTubo));
        EXPECT_EQ(counter(), c.counterAfter);
        // The list remembers the send, or is empty.
        EXPECT_EQ(ListaInviata(*l), !c.sent.empty());
        // After a send the list shows just the rows that went out: of "5 and 0", one of two. With
        // nothing to send it shows none.
        EXPECT_EQ(visibleRows(l), c.sent.size());
    }
}

TEST_F(RichiesteTest, AnEmptyOrUnknownRecipientStoresNoCustomerCode) {
    // No name, a partner of type F and a name not in the register are treated alike: the request
    // is sent, the name is stored as given and the code is 0.
    for (const char* name : {"", "Fornitore Spa", "Nessuno"}) {
        SCOPED_TRACE(name);
        fresh();
        const RisultatoInvio r = invia(lista({{"CAVO", "1"}}), QString::fromUtf8(name));
        ASSERT_EQ(r.esito, EsitoInvio::Inviata);
        const auto rows = requestRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].cliente, name);
        EXPECT_EQ(rows[0].codCliente, 0);
    }
}

// Having been sent does not block a list. The second send takes the next number and reserves
// again, 2 + 2 = 4, without taking back the first request.
TEST_F(RichiesteTest, AReusedListSentTwiceMakesTwoRequestsAndReservesTwice) {
    kit::TDbfDataSet* l = lista({{"CAVO", "2"}});
    ASSERT_EQ(invia(l).numero, 1);
    ASSERT_EQ(invia(l).numero, 2);
    const auto rows = requestRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].numero, 1);
    EXPECT_EQ(rows[1].numero, 2);
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("4"));
    // The list keeps the number of its latest send, so 2 has replaced 1.
    l->GoTop();
    EXPECT_EQ(l->Num(QStringLiteral("NUMERO_RI")), dec("2"));
}

TEST_F(RichiesteTest, AnArticleNoLongerInTheMasterIsSentWithoutAReservation) {
    // SPARITO is not among the articles SetUp adds. Its row still takes number 001, so CAVO is
    // 002, and its code comes back in senzaArticolo because there was no article on which to
    // reserve.
    const RisultatoInvio r = invia(lista({{"SPARITO", "3"}, {"CAVO", "1"}}));
    EXPECT_EQ(r.esito, EsitoInvio::Inviata);
    EXPECT_EQ(r.senzaArticolo, QStringList{QStringLiteral("SPARITO")});
    const auto rows = requestRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].codice, "SPARITO");
    EXPECT_EQ(rows[1].riga, "002");
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Aggiorna archivio magazzino")));
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("1"));
}

TEST_F(RichiesteTest, ARowAnotherProcessHoldsIsNeitherSentNorReserved) {
    quickLocks();
    kit::TDbfDataSet* l = lista({{"CAVO", "5"}, {"TUBO", "2"}, {"SCAT", "1"}});
    // Record 2 is TUBO, the second row lista() wrote. The lock is on the list itself, not on
    // RICMAT or the article.
    auto peer = support::holdRecordLock(QFile::encodeName(l->fullPath()).toStdString(), 2);
    ASSERT_TRUE(peer);
    const RisultatoInvio r = invia(l);
    // The lock covers the whole send and is released before the checks, which go to that same row.
    peer.reset();
    EXPECT_EQ(r.esito, EsitoInvio::Inviata);
    EXPECT_EQ(r.inviate, 2);
    // The number in this text is the row's place in the list. The rows of the request are numbered
    // apart and without a gap, so SCAT, third in the list, is sent as 002.
    EXPECT_EQ(r.nonInviate, QStringList{QStringLiteral("riga 2 (TUBO)")});
    const auto rows = requestRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].codice, "CAVO");
    EXPECT_EQ(rows[0].riga, "001");
    EXPECT_EQ(rows[1].codice, "SCAT");
    EXPECT_EQ(rows[1].riga, "002");
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("5"));
    EXPECT_EQ(stored("TUBO", "QTA_PRENO"), dec("1"));
    EXPECT_EQ(stored("SCAT", "QTA_PRENO"), dec("1"));
    EXPECT_TRUE(boxes_.texts().join(QLatin1Char('|')).contains(QStringLiteral("riga 2 (TUBO)")));
    // The row not sent carries no number in the list.
    l->GoTo(2);
    EXPECT_EQ(l->Num(QStringLiteral("NUMERO_RI")), dec("0"));
}

// A held article differs from one that is not in the master: the row stays out of the request
// instead of going without a reservation, since a later send can still reserve it. TUBO then takes
// row 001 and its reservation goes from 1 to 3.
TEST_F(RichiesteTest, AnArticleAnotherProcessHoldsLeavesItsRowUnsentAndUnreserved) {
    quickLocks();
    kit::TDbfDataSet* l = lista({{"CAVO", "5"}, {"TUBO", "2"}});
    auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);  // CAVO
    ASSERT_TRUE(peer);
    const RisultatoInvio r = invia(l);
    peer.reset();
    EXPECT_EQ(r.nonInviate, QStringList{QStringLiteral("riga 1 (CAVO)")});
    const auto rows = requestRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].codice, "TUBO");
    EXPECT_EQ(rows[0].riga, "001");
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
    EXPECT_EQ(stored("TUBO", "QTA_PRENO"), dec("3"));
}

// With no row written to RICMAT there must be no reservation behind it, and the list must not
// count as sent, so the user can send it again.
TEST_F(RichiesteTest, ARefusedAppendReservesNothing) {
    quickLocks();
    kit::TDbfDataSet* l = lista({{"CAVO", "5"}});
    auto peer = support::holdAppendLock(path("Dati/RICMAT.DBF"));
    ASSERT_TRUE(peer);
    const RisultatoInvio r = invia(l);
    peer.reset();
    EXPECT_EQ(r.esito, EsitoInvio::NessunaRiga);
    EXPECT_TRUE(requestRows().empty());
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
    EXPECT_FALSE(ListaInviata(*l));
}

TEST_F(RichiesteTest, ARefusedClaimOfTheNumberChangesNothing) {
    quickLocks();
    kit::TDbfDataSet* l = lista({{"CAVO", "5"}});
    // Record 1 of Servizio.dbf holds the request counter. The number is claimed before anything
    // else may change, so a refusal leaves RICMAT, the reservation, the counter and the list's row
    // as they were.
    auto peer = support::holdRecordLock(path("Dati/Servizio.dbf"), 1);
    ASSERT_TRUE(peer);
    const RisultatoInvio r = invia(l);
    peer.reset();
    EXPECT_EQ(r.esito, EsitoInvio::NumeroRifiutato);
    EXPECT_TRUE(requestRows().empty());
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(visibleRows(l), 1u);
}

// ---------------------------------------------------------------- the working-list files

TEST_F(RichiesteTest, EachRunHasItsOwnUnsavedList) {
    const QString mine = CreaListaNuova();
    ASSERT_FALSE(mine.isEmpty());
    // Another run, on this workstation or another, makes its own.
    support::Peer other([](support::Peer& self) {
        const QString theirs = CreaListaNuova();
        // The peer reports only whether it got a file. That its file is not the one made above is
        // shown by the folder below, which would hold one file if both runs used the same name.
        self.send(theirs.isEmpty() ? 'E' : 'K');
        return 0;
    });
    EXPECT_EQ(other.receive(), 'K');
    EXPECT_EQ(other.join(), 0);
    const QStringList files = QDir(CartellaRichieste()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QFileInfo(mine).fileName()));
    // Neither is offered as a saved list.
    EXPECT_TRUE(ListeSalvate().isEmpty());
}

TEST_F(RichiesteTest, ThePickerOffersSavedListsOnly) {
    // The files are created empty, so the choice rests on their names. The work tables and unsaved
    // lists are left out whatever the case of their letters, and so is what does not end in .dbf,
    // but "Nuovissima" is kept: sharing the first letters of NUOVA is not enough.
    for (const char* f : {"L125.DBF", "b.dbf", "RichOrd.dbf", "RICHSUM1.DBF", "RichOrd1-x.dbf", "NUOVA.DBF",
                          "NUOVA-pc-12.DBF", "note.txt", "Nuovissima.DBF"}) {
        QFile file(QDir(CartellaRichieste()).filePath(QString::fromLatin1(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The order ignores case: by plain character codes L125.DBF would come before b.dbf.
    EXPECT_EQ(ListeSalvate(), (QStringList{QStringLiteral("b.dbf"), QStringLiteral("L125.DBF"),
                                           QStringLiteral("Nuovissima.DBF")}));
}

TEST_F(RichiesteTest, SaveAsTakesAPlainNameInsideTheFolder) {
    struct NameCase {
        QString answer;
        // The file name to save under, with .DBF added where the answer has no extension, or
        // nullopt when the answer is refused.
        std::optional<QString> file;
    };
    const QString dir = CartellaRichieste();
    // A full path is accepted only if it leads to the list folder itself. The one through
    // ../Dati/RICMAT begins with that folder and still ends outside it, so comparing the start of
    // the path would not do. Names kept for work tables and unsaved lists are refused in either
    // case of letters, and ".DBF" because nothing stands before the extension.
    const std::vector<NameCase> cases = {
        {QStringLiteral("L125"), QStringLiteral("L125.DBF")},
        {QStringLiteral("lista cantiere.dbf"), QStringLiteral("lista cantiere.dbf")},
        {QDir(dir).filePath(QStringLiteral("L7")), QStringLiteral("L7.DBF")},  // what the dialog answers
        {QStringLiteral("..\\x"), std::nullopt},
        {QStringLiteral("../x"), std::nullopt},
        {QStringLiteral(".."), std::nullopt},
        {QStringLiteral("a/b"), std::nullopt},
        {QStringLiteral("C:x"), std::nullopt},
        {QStringLiteral("/tmp/x"), std::nullopt},
        {QDir(dir).filePath(QStringLiteral("../Dati/RICMAT")), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("x.txt"), std::nullopt},
        {QStringLiteral("NUOVA"), std::nullopt},
        {QStringLiteral("nuova-pc-1"), std::nullopt},
        {QStringLiteral("RichOrd"), std::nullopt},
        {QStringLiteral("richsum1.DBF"), std::nullopt},
        {QStringLiteral(".DBF"), std::nullopt},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Emptied for each case, so a box left by an earlier refusal cannot count for this one.
        boxes_.shown.clear();
        EXPECT_EQ(NomeListaDaSalvare(c.answer), c.file);
        EXPECT_EQ(boxes_.shown.empty(), c.file.has_value());  // a refusal is told
    }
}

TEST_F(RichiesteTest, SaveAsCopiesTheListAndLeavesTheOriginal) {
    kit::TDbfDataSet* l = lista({{"CAVO", "2"}});
    const QString from = l->fullPath();
    // The list is closed before its file is copied, so the copy is made from a file this data set
    // no longer has open.
    l->setOpen(false);
    // The answer is dereferenced without a check, which holds because "L125" is a name the
    // function accepts.
    const QString saved = SalvaListaConNome(from, *NomeListaDaSalvare(QStringLiteral("L125")));
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QFileInfo(saved).fileName(), QStringLiteral("L125.DBF"));
    // Lists are read with the same helper as RICMAT, given their path. One row in each file shows
    // that the save copied the list and did not move it.
    EXPECT_EQ(requestRows(QStringLiteral("Richieste/L125.DBF")).size(), 1u);
    EXPECT_EQ(requestRows(QStringLiteral("Richieste/") + QFileInfo(from).fileName()).size(), 1u);
    EXPECT_EQ(ListeSalvate(), QStringList{QStringLiteral("L125.DBF")});
    // Saved again under another case of the name, it replaces that file.
    ASSERT_FALSE(SalvaListaConNome(from, *NomeListaDaSalvare(QStringLiteral("l125"))).isEmpty());
    // On a file system that tells case apart, a plain copy to l125.DBF would leave two lists. The
    // single entry shows that the existing file, with its own spelling, was taken as the target.
    EXPECT_EQ(ListeSalvate(), QStringList{QStringLiteral("L125.DBF")});
}

}  // namespace
