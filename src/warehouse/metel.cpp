#include "warehouse/metel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kit/dataset.h"
#include "kit/messages.h"
#include "masterdata/vatcodes.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace warehouse {

namespace {


std::string fsPath(const QString& p) { return QFile::encodeName(p).toStdString(); }

QString engineText(const xbase::Error& e) { return QString::fromUtf8(e.what()); }

int orderNamed(const xbase::Table& t, std::string_view name) {
    for (int n = 1; n <= t.orderCount(); ++n)
        if (xbase::equalsNoCase(t.orderName(n), name)) return n;
    return 0;
}

// A walk through a data set's table that leaves its record, order, filter
// and scope as they were, and keeps its grids and bound controls still.
class Walk {
public:
    explicit Walk(kit::TDbfDataSet* ds) : ds_(ds), saved_(ds->SaveState()) {}
    ~Walk() { ds_->RestoreState(saved_); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

private:
    kit::TDbfDataSet* ds_;
    kit::DataSetSnapshot saved_;
};

// A Metel file read line by line against the staging table's layout: the
// lines that are records, ready for the engine's fixed-width append (prices
// already in euros, the pick false), and the numbers of those that are not.
struct Listino {
    std::string records;  // one per line, each ended by '\n'
    uint32_t products = 0;
    bool header = false;  // the first record is the file's header line
    std::vector<uint32_t> invalid;
};

bool isPrice(const xbase::Field& f) { return f.name == "PREZZO_G" || f.name == "PREZZO_P"; }

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

std::string_view column(std::string_view line, size_t at, int width) {
    return at < line.size() ? line.substr(at, static_cast<size_t>(width)) : std::string_view();
}

// The header record holds the list's identifier in its first 20 columns.
bool isHeaderLine(std::string_view line) {
    return xbase::equalsNoCase(trimmed(column(line, 0, 20)), "LISTINO METEL");
}

// A product line as the staging table takes it, or nothing when the line is
// no product: a control byte, no product code, a numeric column that is not
// digits (a sign included), a price missing or beyond its field.
bool hasControlByte(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::optional<std::string> productRecord(std::string_view line, const xbase::Structure& s) {
    if (hasControlByte(line)) return std::nullopt;
    std::string out;
    size_t at = 0;
    for (const xbase::Field& f : s.fields()) {
        if (f.type == 'L') {  // the pick, which no line fills
            out += 'F';
            continue;
        }
        const std::string_view piece = column(line, at, f.width);
        at += static_cast<size_t>(f.width);
        const auto width = static_cast<size_t>(f.width);
        if (f.type == 'N' || f.type == 'F') {
            const std::string_view digits = trimmed(piece);
            for (char c : digits)
                if (c < '0' || c > '9') return std::nullopt;
            if (digits.empty()) {
                if (isPrice(f)) return std::nullopt;  // a price must be read, never taken as 0
                out += std::string(width, ' ');
                continue;
            }
            xbase::Decimal v = *xbase::Decimal::parse(digits);
            if (isPrice(f)) v = v / xbase::Decimal(100);  // the file writes cents
            const auto stored = v.toField(f.width, f.decimals);
            if (!stored) return std::nullopt;
            out += *stored;
            continue;
        }
        if (f.name == "CODPROD" && trimmed(piece).empty()) return std::nullopt;
        out += piece;
        out += std::string(width - piece.size(), ' ');
    }
    return out;
}

// The header line as a staged row: its texts only, no number (it has no
// price, so none may ever be read from it).
std::string headerRecord(std::string_view line, const xbase::Structure& s) {
    std::string out;
    size_t at = 0;
    for (const xbase::Field& f : s.fields()) {
        if (f.type == 'L') {
            out += 'F';
            continue;
        }
        std::string_view piece = column(line, at, f.width);
        at += static_cast<size_t>(f.width);
        if (f.type == 'N' || f.type == 'F') piece = {};
        out += piece;
        out += std::string(static_cast<size_t>(f.width) - piece.size(), ' ');
    }
    return out;
}

// CR, LF and CR LF each end a line; DOS end-of-file marks at the end are no line.
Listino readListino(const QByteArray& bytes, const xbase::Structure& s) {
    Listino l;
    std::string_view rest(bytes.constData(), static_cast<size_t>(bytes.size()));
    while (!rest.empty() && rest.back() == '\x1A') rest.remove_suffix(1);
    uint32_t number = 0;
    while (!rest.empty()) {
        const size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix(end + (rest.compare(end, 2, "\r\n") == 0 ? 2 : 1));
        ++number;
        if (number == 1 && isHeaderLine(line) && !hasControlByte(line)) {
            l.header = true;
            l.records += headerRecord(line, s);
            l.records += '\n';
            continue;
        }
        std::optional<std::string> r = productRecord(line, s);
        if (!r) {
            l.invalid.push_back(number);
            continue;
        }
        l.records += *r;
        l.records += '\n';
        ++l.products;
    }
    return l;
}

// The lines named in a message: the first twenty, then how many more.
QString lineNumbers(const std::vector<uint32_t>& lines) {
    QStringList named;
    for (size_t i = 0; i < lines.size() && i < 20; ++i) named << QString::number(lines[i]);
    QString text = named.join(QStringLiteral(", "));
    if (lines.size() > 20) text += QStringLiteral(" e altre %1").arg(lines.size() - 20);
    return text;
}

QString invalidLines(const std::vector<uint32_t>& lines) {
    return QStringLiteral("Righe del file non valide, non importate: %1 (righe %2)")
        .arg(lines.size())
        .arg(lineNumbers(lines));
}

// Appends the records to the table (held exclusively) and drops the header record.
void load(xbase::Table& t, const QString& recordsFile, bool dropHeader) {
    t.appendFromText(fsPath(recordsFile));
    t.goTop();
    if (dropHeader && !t.eof() && t.recno() == 1) t.deleteRecord();
    t.flush();
}

// The partner code of the supplier named `name`: the first, in name order,
// whose RAGSOC_AN is exactly that name; 0 when none.
long long supplierCode(kit::TDbfDataSet* fornitori, const QString& name) {
    xbase::Table* t = fornitori ? fornitori->table() : nullptr;
    if (!t || name.isEmpty() || fornitori->state() != kit::DataSetState::Browse) return 0;
    const xbase::Structure& s = t->structure();
    const int ragsoc = s.indexOf("RAGSOC_AN"), codice = s.indexOf("CODICE_AN");
    if (ragsoc < 0 || codice < 0 || s.indexOf("TIPO_AN") < 0) return 0;
    std::string key = kit::toTable(name);
    const auto width = static_cast<size_t>(s[ragsoc].width);
    if (key.size() > width) return 0;
    key.resize(width, ' ');
    Walk walk(fornitori);
    t->clearScope();
    t->clearFilter();
    t->setOrder(orderNamed(*t, "RAGSOC_AN"));
    if (!t->locate(xbase::Expr::compile("TIPO_AN == 'F' .AND. RAGSOC_AN == ?", s, {xbase::Value(key)}))) return 0;
    return t->number(codice).toLongLong();
}

// What a picked row gives an article: the values the export writes.
struct ArticleValues {
    std::string code;  // CODICE, the product code's first 15 characters, padded
    std::string description;
    xbase::Decimal listPrice;
    xbase::Decimal buyPrice;
    bool pieces = false;  // UNMISURA "PCE": the article unit "nu"
};

struct PlannedUpdate {
    uint32_t recno;
    ArticleValues values;
};

}  // namespace

std::optional<uint32_t> ImportaListino(kit::TDbfDataSet* import, const QString& file, bool dropHeader) {
    QWidget* parent = import ? import->alertParent() : nullptr;
    if (!import || !import->lOpen()) {
        kit::ArchivioInUso(parent);
        return std::nullopt;
    }
    if (import->state() != kit::DataSetState::Browse) return std::nullopt;
    QFile source(file);
    if (file.isEmpty() || !QFileInfo(file).isFile() || !source.open(QIODevice::ReadOnly)) {
        kit::MSGALERT(QStringLiteral("Impossibile leggere il file %1").arg(QDir::toNativeSeparators(file)), {}, parent);
        return std::nullopt;
    }
    // The file is read and checked whole before anything is emptied.
    const Listino listino = readListino(source.readAll(), import->table()->structure());
    source.close();
    if (listino.products == 0) {
        QString text = QStringLiteral("Il file %1 non contiene prodotti del listino").arg(QDir::toNativeSeparators(file));
        if (!listino.invalid.empty()) text += QLatin1Char('\n') + invalidLines(listino.invalid);
        kit::MSGALERT(text, {}, parent);
        return std::nullopt;
    }
    // The records go to the engine's fixed-width append through a file of their own.
    QTemporaryFile records;
    if (!records.open() || records.write(listino.records.data(), static_cast<qint64>(listino.records.size())) !=
                               static_cast<qint64>(listino.records.size()) ||
        !records.flush()) {
        kit::MSGALERT(QStringLiteral("Importazione non riuscita: impossibile scrivere il file temporaneo %1")
                          .arg(QDir::toNativeSeparators(records.fileName())),
                      {}, parent);
        return std::nullopt;
    }

    // While another workstation has the table open the old rows stay, and
    // nothing is added to them (the table layer has said why).
    if (!import->Zap()) {
        kit::ArchivioInUso(parent);
        return std::nullopt;
    }
    xbase::Engine& engine = import->source() ? import->source()->engine() : xbase::Engine::global();
    const std::string path = fsPath(import->fullPath());
    import->setOpen(false);
    std::optional<uint32_t> staged;
    QString failure;
    try {
        auto t = xbase::Table::open(path, xbase::OpenOptions{false, false}, engine);
        try {
            load(*t, records.fileName(), dropHeader && listino.header);
            staged = t->count();
        } catch (const xbase::Error& e) {
            // No half load: rows without their prices divided must not stay.
            failure = QStringLiteral("Importazione non riuscita: %1").arg(engineText(e));
            t->zap();
        }
    } catch (const xbase::Error& e) {
        // Another workstation opened the emptied table before the load could start.
        failure = e.code() == xbase::ErrorCode::Busy ? kit::ArchivioInUsoText()
                                                     : QStringLiteral("Importazione non riuscita: %1").arg(engineText(e));
    }
    if (!kit::OpenOrWarn(import, parent)) return std::nullopt;
    // The reopened table takes the data set's filters again (the form's and its grid's bar).
    const xbase::FilterText bar = import->BarFilter();
    if (!bar.text.empty() || !import->Filter().isEmpty()) import->SetBarFilter(bar);
    import->GoTop();
    if (!failure.isEmpty()) {
        kit::MSGALERT(failure, {}, parent);
        return std::nullopt;
    }
    if (!listino.invalid.empty()) kit::MSGINFO(invalidLines(listino.invalid), {}, parent);
    return staged;
}

bool SvuotaListino(kit::TDbfDataSet* import) {
    if (!import || !import->lOpen()) {
        kit::ArchivioInUso(import ? import->alertParent() : nullptr);
        return false;
    }
    if (import->Zap()) return true;
    kit::ArchivioInUso(import->alertParent());
    return false;
}

uint32_t ContaSelezionati(kit::TDbfDataSet* import) {
    xbase::Table* t = import ? import->table() : nullptr;
    if (!t) return 0;
    Walk walk(import);
    t->clearScope();
    t->clearFilter();
    if (const int bySel = orderNamed(*t, "SELEZIO")) {
        t->setOrder(bySel);
        t->setScope(xbase::Value(true));
    } else {
        t->setOrder(0);
        t->setFilter("SELEZIO == .T.");
    }
    return t->count();
}

std::optional<bool> InvertiSelezione(kit::TDbfDataSet* import) {
    if (!import || !import->lOpen() || import->Eof() || import->state() != kit::DataSetState::Browse)
        return std::nullopt;
    if (!import->Lock()) return std::nullopt;
    // The lock has read the row again: flip what is stored now.
    const bool now = !import->Bool(QStringLiteral("SELEZIO"));
    const bool stored = !import->table()->deleted() && import->Put(QStringLiteral("SELEZIO"), now);
    import->Unlock();
    if (!stored) return std::nullopt;
    return now;
}

uint32_t ImpostaSelezione(kit::TDbfDataSet* import, bool picked) {
    xbase::Table* t = import ? import->table() : nullptr;
    if (!t || import->state() != kit::DataSetState::Browse) return ContaSelezionati(import);
    const int sel = t->structure().require("SELEZIO");
    {
        Walk walk(import);
        for (uint32_t r : t->visibleRecords()) {
            if (!t->goTo(r) || t->logical(sel) == picked) continue;
            if (!import->Lock()) continue;  // the kit has said so; the row stays as it was
            if (!t->deleted()) import->Put(QStringLiteral("SELEZIO"), picked);
            import->Unlock();
        }
    }
    return ContaSelezionati(import);
}

EsitoEsportazione EsportaInMagazzino(kit::TDbfDataSet* import, kit::TDbfDataSet* magazzi,
                                     kit::TDbfDataSet* fornitori, const ParametriEsportazione& parameters) {
    EsitoEsportazione result;
    QWidget* parent = magazzi ? magazzi->alertParent() : nullptr;
    xbase::Table* it = import ? import->table() : nullptr;
    xbase::Table* mt = magazzi ? magazzi->table() : nullptr;
    if (!it || !mt) {
        kit::ArchivioInUso(parent);
        return result;
    }
    if (import->state() != kit::DataSetState::Browse || magazzi->state() != kit::DataSetState::Browse) return result;

    const QString supplier = parameters.supplier.trimmed().isEmpty() ? QString() : parameters.supplier;
    const long long supplierNo = supplierCode(fornitori, supplier);
    const xbase::Decimal discount(std::clamp(parameters.discount, 0, 99));
    const xbase::Decimal hundred(100);

    const xbase::Structure& is = it->structure();
    const int iSel = is.require("SELEZIO"), iCod = is.require("CODPROD"), iDesc = is.require("DESCPROD"),
              iPub = is.require("PREZZO_P"), iUnit = is.require("UNMISURA");
    const auto codeWidth = static_cast<size_t>(mt->structure()[mt->structure().require("CODICE")].width);

    // First every decision, with nothing written: each picked row is looked
    // up once in the code order, so the lookups stay seeks on an unchanged
    // table however many rows there are.
    enum class Kind { New, Update };
    struct LogLine {
        Kind kind;
        size_t index;  // into news or updates
    };
    std::vector<ArticleValues> news;
    std::vector<PlannedUpdate> updates;
    std::vector<LogLine> lines;
    std::unordered_map<std::string, size_t> planned;  // code -> index into news
    {
        Walk importWalk(import);
        Walk articleWalk(magazzi);
        it->clearScope();
        it->clearFilter();
        it->setOrder(0);
        mt->clearScope();
        mt->clearFilter();
        int byCode = orderNamed(*mt, "CODICE");
        if (!byCode) byCode = mt->createOrder("CODICE");
        mt->setOrder(byCode);
        for (it->goTop(); !it->eof(); it->skip()) {
            if (!it->logical(iSel)) continue;
            std::string code(xbase::trimRight(it->text(iCod)));
            if (code.size() > codeWidth) code.resize(codeWidth);
            code = std::string(xbase::trimRight(code));
            if (code.empty()) {
                ++result.skipped;  // an article needs a code
                continue;
            }
            if (it->isBlank("PREZZO_P")) {
                ++result.unpriced;  // a price that was never read is not written
                continue;
            }
            code.resize(codeWidth, ' ');
            ArticleValues v;
            v.code = code;
            v.description = std::string(xbase::trimRight(it->text(iDesc)));
            v.listPrice = it->number(iPub);
            v.buyPrice = v.listPrice - v.listPrice / hundred * discount;
            v.pieces = xbase::trimRight(it->text(iUnit)) == "PCE";

            auto again = planned.find(code);
            const bool exists = again != planned.end() || mt->seek(xbase::Value(code));
            if (!exists) {
                planned.emplace(code, news.size());
                lines.push_back({Kind::New, news.size()});
                news.push_back(std::move(v));
                continue;
            }
            ++result.found;
            if (!parameters.updateExisting) continue;
            if (again != planned.end()) {
                // Twice in the list: the later row's prices win, as if the
                // article had been written by the earlier one.
                ArticleValues& n = news[again->second];
                n.listPrice = v.listPrice;
                n.buyPrice = v.buyPrice;
                n.pieces = n.pieces || v.pieces;
                lines.push_back({Kind::Update, updates.size()});
                updates.push_back({0, std::move(v)});
            } else {
                lines.push_back({Kind::Update, updates.size()});
                updates.push_back({mt->recno(), std::move(v)});
            }
        }
    }

    QString vatCode;
    if (!news.empty()) {
        QString error;
        const auto iva = masterdata::LoadCodiciIva(&error);
        if (iva)
            for (const QString& c : iva->codes)
                if (vatCode.isEmpty() && !c.isEmpty()) vatCode = c;
        if (vatCode.isEmpty()) {
            // A new article must carry one of the VAT codes: nothing is written.
            kit::MSGALERT(error.isEmpty() ? QStringLiteral("Nessun codice IVA in Dati\\Iva.Dbf") : error, {}, parent);
            return result;
        }
    }

    const QString supplierName = supplier;
    // Existing articles: prices, supplier and unit, each under its record lock.
    {
        Walk walk(magazzi);
        const int iCodice = mt->structure().require("CODICE");
        for (const PlannedUpdate& u : updates) {
            if (u.recno == 0) continue;  // an article this export creates
            if (!magazzi->GoTo(u.recno) || !magazzi->Lock()) continue;  // refused: the kit has said so
            // Re-read under the lock: still the same, living article.
            if (mt->deleted() || mt->text(iCodice) != u.values.code) {
                magazzi->Unlock();
                continue;
            }
            bool ok = magazzi->Put(QStringLiteral("PREZZO_L"), QVariant::fromValue(u.values.listPrice)) &&
                      magazzi->Put(QStringLiteral("PREZZO_A"), QVariant::fromValue(u.values.buyPrice)) &&
                      magazzi->Put(QStringLiteral("FORNITO"), supplierName) &&
                      magazzi->Put(QStringLiteral("FORN_COD"), QVariant::fromValue(xbase::Decimal(supplierNo)));
            if (ok && u.values.pieces) ok = magazzi->Put(QStringLiteral("U_MIS"), QStringLiteral("nu"));
            magazzi->Unlock();
            if (ok) ++result.updated;
        }
    }

    // New articles, appended through a handle of their own without orders,
    // so that each append costs the same however large the table grows.
    size_t appended = 0;
    if (!news.empty()) {
        std::unique_ptr<xbase::Table> out;
        try {
            out = xbase::Table::open(mt->path(), xbase::OpenOptions{true, false}, mt->engine());
        } catch (const xbase::Error&) {
            out.reset();
        }
        if (!out) {
            kit::ArchivioInUso(parent);
        } else {
            const xbase::Structure& ms = out->structure();
            auto field = [&](const char* name) { return ms.indexOf(name); };
            const int fCodice = field("CODICE"), fCodiceFo = field("CODICE_FO"), fDescri = field("DESCRI"),
                      fDescriEst = field("DESCRI_EST"), fMarca = field("MARCA"), fPrezzoL = field("PREZZO_L"),
                      fPrezzoA = field("PREZZO_A"), fFornito = field("FORNITO"), fFornCod = field("FORN_COD"),
                      fUmis = field("U_MIS"), fIva = field("IVA"), fMinord = field("MINORD");
            const std::string brand = kit::toTable(parameters.brand.trimmed());
            const std::string supplierBytes = kit::toTable(supplierName);
            const std::string vat = kit::toTable(vatCode);
            const xbase::Decimal zero;
            xbase::Record blank = out->blankRecord();
            // Every quantity starts at 0, written as such.
            for (const char* q : {"QTA_DISP", "QTA_PRENO", "QTA_ASSEG", "ORDINATO", "SCORTA", "VALORE"})
                if (field(q) >= 0) blank.set(field(q), zero);
            if (fMinord >= 0) blank.set(fMinord, xbase::Decimal(1));
            if (fIva >= 0) blank.set(fIva, vat);
            if (fMarca >= 0) blank.set(fMarca, brand);
            if (fFornito >= 0) blank.set(fFornito, supplierBytes);
            if (fFornCod >= 0) blank.set(fFornCod, xbase::Decimal(supplierNo));
            try {
                for (const ArticleValues& n : news) {
                    xbase::Record r = blank;
                    r.set(fCodice, n.code);
                    if (fCodiceFo >= 0) r.set(fCodiceFo, n.code);
                    if (fDescri >= 0) r.set(fDescri, n.description);
                    if (fDescriEst >= 0 && !n.description.empty()) r.set(fDescriEst, n.description);
                    if (fPrezzoL >= 0) r.set(fPrezzoL, n.listPrice);
                    if (fPrezzoA >= 0) r.set(fPrezzoA, n.buyPrice);
                    if (fUmis >= 0 && n.pieces) r.set(fUmis, std::string("nu"));
                    if (out->append(r) == 0) {
                        // The append lock stayed refused: the rest of the list waits for another export.
                        kit::ArchivioInUso(parent);
                        break;
                    }
                    ++appended;
                }
            } catch (const xbase::Error& e) {
                kit::MSGALERT(QStringLiteral("Esportazione interrotta: %1").arg(engineText(e)), {}, parent);
            }
        }
    }
    result.created = static_cast<uint32_t>(appended);
    result.completed = appended == news.size();

    for (const LogLine& l : lines) {
        if (l.kind == Kind::New) {
            if (l.index < appended)
                result.log << QStringLiteral("New-> ") + kit::fromTable(xbase::trimRight(news[l.index].code));
        } else {
            result.log << QStringLiteral("Agg-> ") + kit::fromTable(xbase::trimRight(updates[l.index].values.code));
        }
    }
    // The closing message: the codes left alone, and the picked rows that could not become articles.
    QStringList closing;
    if (result.found > 0 && !parameters.updateExisting)
        closing << QStringLiteral("%1").arg(result.found, 10) + QStringLiteral(" Codici già presente");
    if (result.skipped > 0)
        closing << QStringLiteral("%1").arg(result.skipped, 10) +
                       QStringLiteral(" Righe selezionate senza codice prodotto: non esportate");
    if (result.unpriced > 0)
        closing << QStringLiteral("%1").arg(result.unpriced, 10) +
                       QStringLiteral(" Righe selezionate senza prezzo: non esportate");
    if (!closing.isEmpty()) kit::MSGINFO(closing.join(QLatin1Char('\n')), {}, parent);
    return result;
}

}  // namespace warehouse
