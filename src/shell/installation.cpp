/*
 * Lays out a program folder from a JSON catalogue: directories, DBF tables with starting rows,
 * default settings, mail texts, report templates and pictures. The catalogue is read recursively
 * into one Catalogue, and its starting rows are tried against scratch records before the first
 * write. After that the steps run in a fixed order, since later ones write into folders and a
 * registry table made by earlier ones. What is already there is kept, apart from the guide, so a
 * second run fills only the gaps. Each step adds to a shared InstallReport; a fatal error ends the
 * run with its reason and leaves finished steps in place.
 */
#include "shell/installation.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cstdio>
#include <functional>
#include <memory>

#include "kit/dataset.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "shell/icons.h"
#include "xbase/text.h"
#include "xbase/error.h"
#include "xbase/path.h"
#include "xbase/table.h"

namespace shell {

namespace {

using xbase::FieldDef;
using xbase::Structure;

// For the narrow literals in this code's tables and in the settings keys; they are read as
// Latin-1, so UTF-8 accented letters would come out wrong here.
QString q(const char* s) { return QString::fromLatin1(s); }
// File name in the encoding the system calls take. The table engine, std::remove and std::rename
// get their paths through here; Qt's own classes take the QString directly.
std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString fromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
// The engine's message is taken to be in the local 8-bit encoding, unlike catalogue text, which
// goes through UTF-8.
QString fromEngine(const xbase::Error& e) { return QString::fromLocal8Bit(e.what()); }

// ------------------------------------------------------------ catalogue

int fixedWidth(char kind) {
    // Zero means the kind has no width of its own, so the catalogue's figure stands; readFields
    // relies on that to skip its width check.
    switch (kind) {
        case 'D': return 8;
        case 'L': return 1;
        case 'M': return 10;
        default: return 0;
    }
}

// Appends to `fields` without clearing it, so the caller passes an empty list. After a failure the
// list may be partly filled and must be dropped, as readCatalogueFile does with its whole table
// entry.
bool readFields(const QJsonValue& value, std::vector<FieldDef>& fields, QString* error) {
    if (!value.isArray() || value.toArray().isEmpty()) {
        *error = QStringLiteral("manca l'elenco dei campi");
        return false;
    }
    // An entry that is not an object turns into an empty one here, so it fails below for want of a
    // name.
    for (const QJsonValue& v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(u"name").toString();
        // Upper-cased, so "c" and "C" in the catalogue mean the same kind and the switches further
        // on need only capitals.
        const QString kind = o.value(u"kind").toString().toUpper();
        if (name.isEmpty() || kind.size() != 1 || !o.value(u"width").isDouble()) {
            *error = QStringLiteral("campo senza nome, tipo o larghezza");
            return false;
        }
        FieldDef f{name.toStdString(), kind.at(0).toLatin1(), o.value(u"width").toInt(),
                   o.value(u"decimals").toInt(0)};
        const int fixed = fixedWidth(f.type);
        // A fixed kind may give its true width or 0. For 'D', 8 and 0 pass while 10 is refused. A
        // 0 is handed on to Structure as it is.
        if (fixed && f.width != fixed && f.width != 0) {
            *error = QStringLiteral("il campo %1 di tipo %2 ha larghezza %3").arg(name, kind).arg(fixed);
            return false;
        }
        fields.push_back(f);
    }
    try {
        // Built only for the exception it throws on a list it refuses. Passing here is what lets
        // the later Structure constructions from the same list go without a handler.
        Structure check(fields);
    } catch (const xbase::Error& e) {
        *error = fromEngine(e);
        return false;
    }
    return true;
}

// Merges each starting row with the table's defaults and checks the field names only; the values
// are left to fillRecord. A table without "rows" gives no rows and is no error.
bool readRows(const QJsonObject& table, const Structure& s, std::vector<QJsonObject>& rows, QString* error) {
    const QJsonObject defaults = table.value(u"rowDefaults").toObject();
    const QJsonArray list = table.value(u"rows").toArray();
    for (const QJsonValue& v : list) {
        if (!v.isObject()) {
            *error = QStringLiteral("una riga iniziale non è un oggetto");
            return false;
        }
        QJsonObject row = defaults;
        const QJsonObject own = v.toObject();
        // The row's own values win: defaults {A:1, B:2} with a row {B:3} give {A:1, B:3}.
        for (auto it = own.begin(); it != own.end(); ++it) row.insert(it.key(), it.value());
        for (auto it = row.begin(); it != row.end(); ++it) {
            // Checked on the merged row, so a wrong name in the defaults is caught too. fillRecord
            // indexes the structure without testing the result and depends on this check.
            if (s.indexOf(it.key().toStdString()) < 0) {
                *error = QStringLiteral("riga iniziale con il campo inesistente %1").arg(it.key());
                return false;
            }
        }
        rows.push_back(row);
    }
    return true;
}

// One starting row as a record of the table; false with the reason when a
// value is of the wrong kind or does not fit its field.
bool fillRecord(xbase::Record& rec, const QJsonObject& row, int year, QString* error) {
    const Structure& s = rec.structure();
    const QString anno = QString::number(year);
    for (auto it = row.begin(); it != row.end(); ++it) {
        // No test for a negative index: readRows has already refused names the structure lacks.
        // Rows from any other source would need the same check first.
        const int i = s.indexOf(it.key().toStdString());
        const xbase::Field& f = s[i];
        const QJsonValue v = it.value();
        const QString fieldName = QString::fromStdString(f.name);
        // Sets the message and returns false, so each refusal below is a single return statement.
        auto bad = [&](const QString& why) {
            *error = QStringLiteral("valore non valido per %1: %2").arg(fieldName, why);
            return false;
        };
        QString text = v.isString() ? v.toString() : QString();
        // Done before the kind is looked at, so the year mark works in texts, numbers given as
        // strings and dates alike: with year 2024, "{ANNO}-01-01" becomes "2024-01-01". For a
        // value that is not a string the text is empty, and the cases below go by the value
        // itself.
        text.replace(QStringLiteral("{ANNO}"), anno);
        try {
            // A JSON null is refused in every case below, so a row can't use it to blank out a
            // default.
            switch (f.type) {
                case 'C':
                case 'M': {
                    if (!v.isString()) return bad(QStringLiteral("serve un testo"));
                    // The width is measured on the converted bytes, since that is what the field
                    // stores; counting the bytes of the UTF-8 catalogue would make accented
                    // letters too long. Only 'C' is measured, as a memo's text isn't kept within
                    // the field's width.
                    const std::string bytes = kit::toTable(text);
                    if (f.type == 'C' && static_cast<int>(bytes.size()) > f.width)
                        return bad(QStringLiteral("più lungo di %1 caratteri").arg(f.width));
                    rec.set(i, xbase::Value(bytes));
                    break;
                }
                case 'N': {
                    // Stays empty when the value is neither number nor string, or when the string
                    // can't be parsed; one test below covers them all. A string avoids the trip
                    // through a double.
                    std::optional<xbase::Decimal> d;
                    if (v.isDouble()) d = xbase::Decimal::fromDouble(v.toDouble());
                    else if (v.isString()) d = xbase::Decimal::parse(text.toStdString());
                    if (!d) return bad(QStringLiteral("serve un numero"));
                    // Refuses rather than rounds: with 2 decimals, 12.345 no longer equals itself
                    // after rescaling, while 12.5 does and passes.
                    if (d->rescaled(f.decimals) != *d) return bad(QStringLiteral("troppi decimali"));
                    // The length counts the padded decimals: in a field of width 5 with 2
                    // decimals, 1234.5 would need "1234.50", seven characters.
                    if (!d->toField(f.width, f.decimals)) return bad(QStringLiteral("numero troppo grande"));
                    rec.set(i, xbase::Value(*d));
                    break;
                }
                case 'L':
                    if (!v.isBool()) return bad(QStringLiteral("serve true o false"));
                    rec.set(i, xbase::Value(v.toBool()));
                    break;
                case 'D': {
                    if (!v.isString()) return bad(QStringLiteral("serve una data AAAA-MM-GG"));
                    // An empty string keeps this default-constructed date, the way for a row to
                    // leave the date unset; anything else must be a valid ISO date.
                    xbase::Date date;
                    if (!text.isEmpty()) {
                        const QDate qd = QDate::fromString(text, Qt::ISODate);
                        if (!qd.isValid()) return bad(QStringLiteral("serve una data AAAA-MM-GG"));
                        date = xbase::Date::fromYmd(qd.year(), qd.month(), qd.day());
                    }
                    rec.set(i, xbase::Value(date));
                    break;
                }
                default: return bad(QStringLiteral("tipo sconosciuto"));
            }
        } catch (const xbase::Error& e) {
            // Turns an engine exception into the same kind of refusal, so callers have only the
            // return value to look at.
            return bad(fromEngine(e));
        }
    }
    return true;
}

// ------------------------------------------------------------ tables

QString describe(const xbase::Field& f) {
    // Gives for instance "PREZZO N 10,2"; the decimals are left off when they are zero.
    QString s = QStringLiteral("%1 %2 %3").arg(QString::fromStdString(f.name)).arg(QChar::fromLatin1(f.type)).arg(f.width);
    if (f.decimals) s += QStringLiteral(",%1").arg(f.decimals);
    return s;
}

// What an existing table lacks or has otherwise than the catalogue says.
QStringList differences(const Structure& have, const Structure& want) {
    QStringList out;
    // Driven by the wanted fields alone: extra fields in the existing table, or another field
    // order, are not reported.
    for (const xbase::Field& w : want.fields()) {
        // Matched by name and not by position, so a field that has merely moved counts as present.
        const int i = have.indexOf(w.name);
        if (i < 0) {
            out << QStringLiteral("manca %1").arg(describe(w));
            continue;
        }
        const xbase::Field& h = have[i];
        if (h.type != w.type || h.width != w.width || h.decimals != w.decimals)
            out << QStringLiteral("%1 invece di %2").arg(describe(h), describe(w));
    }
    return out;
}

// The result is ignored on purpose: most calls are made for files that may well not exist.
void removeQuietly(const std::string& path) { std::remove(path.c_str()); }

// Made under a temporary name and renamed when complete, so that a table
// never appears without its starting rows.
QString createTable(const QString& finalPath, const CatalogueTable& t, int year) {
    // Returns an empty string on success and the reason otherwise. The folder must exist already,
    // and the caller must have checked that the table doesn't, because a rename can replace an
    // existing file on POSIX systems.
    const QFileInfo fi(finalPath);
    // In the same folder as the final name, so the rename stays within one file system: Dati/X.dbf
    // is built as Dati/~X.dbf, with its memo in Dati/~X.dbt.
    const std::string tmp = native(fi.absolutePath() + QStringLiteral("/~") + fi.fileName());
    const std::string tmpMemo = xbase::replaceExtension(tmp, ".dbt");
    const std::string dest = native(finalPath);
    const std::string destMemo = xbase::replaceExtension(dest, ".dbt");
    // Leftovers of an interrupted run would otherwise get in the way of the new files.
    removeQuietly(tmp);
    removeQuietly(tmpMemo);
    auto cleanup = [&] {
        removeQuietly(tmp);
        removeQuietly(tmpMemo);
    };
    try {
        xbase::Table::create(tmp, t.fields);
        if (!t.rows.empty()) {
            // Declared inside this block so that the handle is gone before the files are renamed
            // below.
            auto table = xbase::Table::open(tmp, xbase::OpenOptions{false, false});
            for (const QJsonObject& row : t.rows) {
                xbase::Record rec = table->blankRecord();
                QString why;
                // The same rows passed this check before anything was written, with the same year;
                // it is repeated because this is the call that fills the real record.
                if (!fillRecord(rec, row, year, &why)) {
                    cleanup();
                    return why;
                }
                // A result of 0 means the record was not added.
                if (table->append(rec) == 0) {
                    cleanup();
                    return QStringLiteral("scrittura delle righe iniziali rifiutata");
                }
            }
        }
    } catch (const xbase::Error& e) {
        cleanup();
        return fromEngine(e);
    }
    // The memo file first: the table must never be there without it.
    if (QFileInfo::exists(fromNative(tmpMemo)) && std::rename(tmpMemo.c_str(), destMemo.c_str()) != 0) {
        cleanup();
        return QStringLiteral("impossibile dare il nome al file memo");
    }
    // This rename is what makes the table appear to the existence test of a later run; until then
    // a rerun builds it again from the start.
    if (std::rename(tmp.c_str(), dest.c_str()) != 0) {
        cleanup();
        return QStringLiteral("impossibile dare il nome alla tabella");
    }
    return {};
}

// ------------------------------------------------------------ files

bool writeFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and puts it in place only on commit. That matters
    // because later runs skip files that exist: a half-written one would be taken for finished.
    // The folder must exist.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Same all-or-nothing writing as writeFile, with the image encoded straight into the pending file.
bool writeImage(const QString& path, const QImage& image, const char* format) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (!image.save(&f, format)) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Windows-1252 text with CRLF line ends, as the program's editors expect.
QByteArray templateBytes(const QString& text) {
    // Expects bare \n in the text, as in the literals below; a text already holding \r\n would end
    // up with \r\r\n.
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QByteArray::fromStdString(kit::toTable(crlf));
}

// The file name is relative to Tracciati/. The text is UTF-16, so accented letters such as È reach
// templateBytes intact whatever the encoding of narrow literals.
struct MailTemplate {
    const char* file;
    const char16_t* text;
};

const MailTemplate kMailTemplates[] = {
    {"mailprev.txt",
     u"Gentile Cliente,\n"
     u"\n"
     u"in allegato Le trasmettiamo il preventivo da Lei richiesto.\n"
     u"Restiamo a disposizione per ogni chiarimento e, in attesa di un Suo cortese riscontro, "
     u"porgiamo distinti saluti.\n"},
    {"mailord.txt",
     u"Spettabile Fornitore,\n"
     u"\n"
     u"in allegato Vi trasmettiamo il nostro ordine di materiale.\n"
     u"Vi preghiamo di darcene conferma e di comunicarci la data di consegna prevista.\n"
     u"\n"
     u"Distinti saluti.\n"},
    {"mailfatt.txt",
     u"Gentile Cliente,\n"
     u"\n"
     u"in allegato Le trasmettiamo la fattura relativa ai lavori e alle forniture eseguiti.\n"
     u"Per qualsiasi chiarimento restiamo a Sua disposizione.\n"
     u"\n"
     u"È gradita l'occasione per porgere distinti saluti.\n"},
};

// A window outline: the shape filled, everything outside it black (the key
// colour, so it is cut away).
QImage shapeBitmap(QSize size, qreal radius, const QColor& top, const QColor& bottom) {
    QImage image(size, QImage::Format_RGB32);
    // Must come before the painting: the pixels the outline leaves untouched, chiefly the corners,
    // keep this colour.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel on each side: for 335 x 182 the outline starts at 0.5, 0.5 and
    // measures 334 x 181, so it stays inside the image.
    const QRectF outline(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(outline, radius, radius);
    // A lighter rim inside the edge, so the outline reads as raised.
    p.setPen(QPen(top.lighter(130), 1.5));
    p.setBrush(Qt::NoBrush);
    // The rim lies 2 pixels in and its radius shrinks by the same 2, so its corners stay
    // concentric with the fill: a radius of 26 gives 24.
    p.drawRoundedRect(outline.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    return image;
}

// The file is relative to the program folder; the two colours are the upper and lower ends of the
// vertical gradient.
struct ShapeBitmap {
    const char* file;
    QSize size;
    qreal radius;
    QColor top, bottom;
};

const ShapeBitmap kShapes[] = {
    {"Resource/Sagoma1.bmp", QSize(1040, 80), 22, QColor(0x3a, 0x78, 0xc2), QColor(0x16, 0x3c, 0x70)},
    {"Resource/login.bmp", QSize(335, 182), 26, QColor(0xe4, 0xec, 0xf6), QColor(0x98, 0xb2, 0xd4)},
};

// A 16 x 16 picture of the theme: its PNG, or its scalable drawing where
// the PNG is missing and Qt can read SVG.
QImage themePicture(const QString& theme, const QString& file) {
    // Loading fails quietly into a null image; after the fallback, a null result is also how the
    // caller learns that the theme has no such picture.
    QImage image(theme + QStringLiteral("/16x16/") + file);
    if (image.isNull()) {
        QString svg = file;
        // The longer ending goes first: "x.symbolic.png" becomes "x.svg". The other way round it
        // would turn into "x.symbolic.svg" and miss the first pattern.
        svg.replace(QStringLiteral(".symbolic.png"), QStringLiteral(".svg")).replace(QStringLiteral(".png"), QStringLiteral(".svg"));
        QImageReader reader(theme + QStringLiteral("/scalable/") + svg);
        // Set before reading, so the drawing is rendered at this size instead of being scaled as
        // pixels afterwards.
        reader.setScaledSize(QSize(16, 16));
        image = reader.read();
    }
    if (!image.isNull() && image.size() != QSize(16, 16))
        image = image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// ------------------------------------------------------------ settings

struct IniDefault {
    // Kept beside the writer so that the caller can test whether the key is present before it runs
    // the writer.
    QString section, key;
    // Writes the default to the given settings file; false means the write failed and ends the
    // installation.
    std::function<bool(kit::TIni&)> write;
};

// Every key of Velmaris.Ini that has a fixed default. The dates that
// default to today (and the dossier date, which has none) are left out:
// written now, they would stay the installation's date.
std::vector<IniDefault> iniDefaults(const QString& programFolder) {
    namespace K = kit::VelmarisKeys;
    // The helpers below capture by reference because they run only within this function. The
    // writers they store are returned and run later, so those hold copies of the key and its
    // value.
    std::vector<IniDefault> out;
    auto logical = [&](const kit::IniLogical& k) {
        out.push_back({q(k.section), q(k.key), [k](kit::TIni& ini) { return ini.Write(k, k.def); }});
    };
    auto number = [&](const kit::IniNumber& k) {
        out.push_back({q(k.section), q(k.key), [k](kit::TIni& ini) { return ini.Write(k, xbase::Decimal(k.def)); }});
    };
    auto time = [&](const kit::IniTime& k) {
        out.push_back({q(k.section), q(k.key), [k](kit::TIni& ini) { return ini.Write(k, q(k.def)); }});
    };
    auto text = [&](const kit::IniText& k) {
        out.push_back({q(k.section), q(k.key), [k](kit::TIni& ini) { return ini.Write(k, q(k.def)); }});
    };
    auto folder = [&](const kit::IniFolder& k) {
        // Resolved now, so the file receives a full path under this program folder. A key with no
        // subfolder gets the program folder itself.
        const QString value = *k.underProgramFolder ? kit::ResolvePath(programFolder, q(k.underProgramFolder))
                                                    : programFolder;
        out.push_back({q(k.section), q(k.key), [k, value](kit::TIni& ini) { return ini.Write(k, value); }});
    };
    logical(K::ReportDesign);
    logical(K::ReportFr3);
    number(K::MenuStile);
    folder(K::PathImmMagazzino);
    folder(K::PathPdfPreventivi);
    folder(K::PathPdfDdt);
    folder(K::PathPdfFatture);
    folder(K::PathDati);
    logical(K::PrevTipoStampa);
    logical(K::PrevGenPdf);
    time(K::DdtdliOraTrasp);
    logical(K::DdtdliDatiTrasp);
    logical(K::DdtdliAnteprima);
    logical(K::DdtdliGeneraPdf);
    time(K::FatOraTrasp);
    logical(K::FatAnteprima);
    logical(K::FatGeneraPdf);
    logical(K::FatDatiTrasp);
    text(K::DestinazioneOrdini);
    for (const auto& k : K::Tariffe) number(k);
    for (const auto& k : K::DossierChoices) logical(k);
    return out;
}

}  // namespace

// ------------------------------------------------------------ public

const CatalogueTable* Catalogue::find(const QString& table) const {
    // Ignores case, so names that differ only in capitals count as the same table. The pointer
    // leads into `tables` and holds only until that list changes.
    for (const auto& t : tables)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

namespace {

// One catalogue file's tables into `cat`; its "include" list names further
// files, relative to it, so that each subsystem keeps its tables in a file of its own.
// Templates are found under Report/ beside the top catalogue file (`root`).
bool readCatalogueFile(const QString& path, const QDir& root, Catalogue& cat, int depth, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Impossibile leggere il catalogo delle tabelle %1").arg(path);
        return false;
    }
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    // Required in included files too, though the list may be empty. A document whose root is not
    // an object yields an empty object here and fails for want of "tables".
    if (pe.error != QJsonParseError::NoError || !doc.object().value(u"tables").isArray()) {
        *error = QStringLiteral("Catalogo delle tabelle %1 non valido: %2 (carattere %3)")
                     .arg(path, pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("manca l'elenco \"tables\""))
                     .arg(pe.offset);
        return false;
    }
    for (const QJsonValue& v : doc.object().value(u"tables").toArray()) {
        const QJsonObject o = v.toObject();
        CatalogueTable t;
        t.table = o.value(u"table").toString();
        QString why;
        auto fail = [&](const QString& reason) {
            *error = QStringLiteral("Catalogo delle tabelle %1, tabella %2: %3")
                         .arg(path, t.table.isEmpty() ? QStringLiteral("senza nome") : t.table, reason);
            return false;
        };
        // Accepts a relative folder/name such as Dati/X.dbf and refuses X.dbf, /Dati/X.dbf and
        // ../X.dbf, so the path stays under the program folder. The test for ".." is a plain
        // substring search and also refuses a..b in a name.
        if (t.table.isEmpty() || !t.table.contains(QLatin1Char('/')) || QDir::isAbsolutePath(t.table) ||
            t.table.contains(QStringLiteral("..")))
            return fail(QStringLiteral("serve cartella/nome del file"));
        // `cat` is shared by the whole recursion, so a table repeated in another included file is
        // caught as well.
        if (cat.find(t.table)) return fail(QStringLiteral("elencata due volte"));
        if (!readFields(o.value(u"fields"), t.fields, &why)) return fail(why);
        // Can't throw for these fields: readFields has just built the same structure.
        const Structure s(t.fields);
        if (!readRows(o, s, t.rows, &why)) return fail(why);
        cat.tables.push_back(std::move(t));
    }
    // Includes are resolved against the file that names them, while report templates are sought
    // under `root`, which stays the same at every depth.
    const QDir base = QFileInfo(path).absoluteDir();
    for (const QJsonValue& v : doc.object().value(u"reports").toArray()) {
        const QJsonObject o = v.toObject();
        CatalogueReport r{o.value(u"key").toString(), o.value(u"file").toString()};
        // A bare file name only, since it is joined to Report/ both in the source and in the
        // program folder.
        if (r.key.isEmpty() || r.file.isEmpty() || r.file.contains(QLatin1Char('/')) || r.file.contains(QLatin1Char('\\'))) {
            *error = QStringLiteral("Catalogo delle tabelle %1: report senza chiave o file").arg(path);
            return false;
        }
        for (const CatalogueReport& other : cat.reports)
            if (other.key.compare(r.key, Qt::CaseInsensitive) == 0) {
                *error = QStringLiteral("Catalogo delle tabelle %1: report %2 elencato due volte").arg(path, r.key);
                return false;
            }
        // Checked while reading, so a missing template stops the installation before the first
        // write and not halfway through.
        if (!QFileInfo::exists(root.filePath(QStringLiteral("Report/") + r.file))) {
            *error = QStringLiteral("Catalogo delle tabelle %1: manca il tracciato Report/%2").arg(path, r.file);
            return false;
        }
        cat.reports.push_back(std::move(r));
    }
    for (const QJsonValue& inc : doc.object().value(u"include").toArray()) {
        const QString name = inc.toString();
        // The top file has depth 0, so files down to depth 5 are read and one at depth 5 may
        // include nothing more. This also ends a circle of includes that have no tables or reports
        // to be caught as duplicates.
        if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QStringLiteral("..")) || depth > 4) {
            *error = QStringLiteral("Catalogo delle tabelle %1: inclusione non valida \"%2\"").arg(path, name);
            return false;
        }
        if (!readCatalogueFile(base.filePath(name), root, cat, depth + 1, error)) return false;
    }
    return true;
}

// Each shipped template as a file under Report/ and a row of the registry,
// both only when missing, so that a template the user changed is kept.
QString installReports(const QString& programFolder, const QString& sourceDir,
                       const std::vector<CatalogueReport>& reports, InstallReport& report) {
    // The registry has to exist by now: it is opened here and not created, which is why this step
    // follows the one that makes the tables.
    const QString registry = kit::ResolvePath(programFolder, QStringLiteral("Report/Reports.dbf"));
    try {
        auto table = xbase::Table::open(native(registry), xbase::OpenOptions{false, false});
        // Checked once before the loop, because the search below reads the field by this index for
        // every record.
        const int keyField = table->structure().indexOf("NOME_REP");
        if (keyField < 0) return QStringLiteral("Report/Reports.dbf non ha il campo NOME_REP");
        int files = 0, rows = 0;
        for (const CatalogueReport& r : reports) {
            QFile src(sourceDir + QStringLiteral("/Report/") + r.file);
            if (!src.open(QIODevice::ReadOnly)) return QStringLiteral("Impossibile leggere il tracciato %1").arg(r.file);
            const QByteArray bytes = src.readAll();
            const QString rel = QStringLiteral("Report/") + r.file;
            const QString dest = kit::ResolvePath(programFolder, rel);
            // File and registry row are tested separately, so if just one of them is missing, only
            // that one is added.
            if (!QFileInfo::exists(dest)) {
                if (!writeFile(dest, bytes)) return QStringLiteral("Impossibile scrivere %1").arg(rel);
                ++files;
            }
            bool present = false;
            const std::string key = kit::toTable(r.key);
            // Scans from the top again for every report, so rows appended earlier in the loop are
            // seen too. The field comes padded to its width, hence the trim; the comparison itself
            // heeds case.
            for (table->goTop(); !table->eof(); table->skip())
                if (xbase::trimRight(table->text(keyField)) == key) {
                    present = true;
                    break;
                }
            if (present) continue;
            xbase::Record rec = table->blankRecord();
            rec.set("NOME_REP", key);
            rec.set("FILE_FR3", kit::toTable(r.file));
            // The memo holds text in the tables' encoding, as the registry form writes it.
            rec.set("STRUT_REP", kit::toTable(QString::fromUtf8(bytes)));
            if (table->append(rec) == 0) return QStringLiteral("Impossibile registrare il report %1").arg(r.key);
            ++rows;
        }
        // Reached only when every report went through; an early return above leaves these counts
        // out of the report.
        if (files) report.done << QStringLiteral("Copiati %1 tracciati di stampa in Report").arg(files);
        if (rows) report.done << QStringLiteral("Registrati %1 report in Report/Reports.dbf").arg(rows);
    } catch (const xbase::Error& e) {
        return QStringLiteral("Registro dei report: %1").arg(fromEngine(e));
    }
    return {};
}

}  // namespace

std::optional<Catalogue> readCatalogue(const QString& path, QString* error) {
    QString dummy;
    // The functions below write through the pointer without testing it, so a null one is replaced
    // here.
    if (!error) error = &dummy;
    Catalogue cat;
    // The folder of this top file becomes the root under which every included file's report
    // templates are looked up.
    if (!readCatalogueFile(path, QFileInfo(path).absoluteDir(), cat, 0, error)) return std::nullopt;
    return cat;
}

// Relative to the program folder. The list must keep the folders the later steps write into, such
// as Tracciati, Lingua, Help, Report and Resource/menu, as those steps don't create them.
QStringList installationFolders() {
    return {QStringLiteral("Dati"),           QStringLiteral("Preven"),          QStringLiteral("Preven/Liste"),
            QStringLiteral("Preven/Allegati"), QStringLiteral("Preven/RTF"),      QStringLiteral("Preven/Fronte"),
            QStringLiteral("Preven/Esclu"),   QStringLiteral("Preven/Conclu"),      QStringLiteral("Commesse"),
            QStringLiteral("Ordini"),         QStringLiteral("Richieste"),       QStringLiteral("Ddt"),
            QStringLiteral("Dipend"),         QStringLiteral("Tracciati"),       QStringLiteral("Report"),
            QStringLiteral("Indici"),         QStringLiteral("PDF"),             QStringLiteral("PDF/Preventivi"),
            QStringLiteral("PDF/DDTDLI"),     QStringLiteral("PDF/Fatture"),     QStringLiteral("PDF/Ordini"),
            QStringLiteral("PDF/Conformita"), QStringLiteral("Foto"),            QStringLiteral("Lingua"),
            QStringLiteral("Resource"),       QStringLiteral("Resource/menu"),   QStringLiteral("Help")};
}

InstallReport layOutInstallation(const QString& dirArg, const QString& cataloguePath, const InstallOptions& options) {
    InstallReport report;
    // Fixed once for the whole run, so the check and the later filling of the tables use the same
    // year even if the date changes in between.
    const int year = options.year > 0 ? options.year : QDate::currentDate().year();
    auto stop = [&](const QString& why) {
        report.error = why;
        return report;
    };

    // Needed because Qt takes an empty path for the current directory, which would then be filled
    // with the installation.
    if (dirArg.trimmed().isEmpty()) return stop(QStringLiteral("Cartella dell'installazione non indicata"));
    const QString dir = QDir::cleanPath(QDir(dirArg).absolutePath());
    const QString programFolder = dir + QLatin1Char('/');
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir())
        return stop(QStringLiteral("%1 esiste e non è una cartella").arg(dir));

    // Everything is checked before anything is written.
    QString why;
    const std::optional<Catalogue> cat = readCatalogue(cataloguePath, &why);
    if (!cat) return stop(why);
    for (const CatalogueTable& t : cat->tables) {
        const Structure s(t.fields);
        for (const QJsonObject& row : t.rows) {
            // A scratch record in memory: it is filled only to see whether the values are
            // accepted, then dropped. createTable fills the real ones later.
            xbase::Record rec(s);
            if (!fillRecord(rec, row, year, &why))
                return stop(QStringLiteral("Catalogo delle tabelle, tabella %1: %2").arg(t.table, why));
        }
    }

    // Folders.
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir)) return stop(QStringLiteral("Impossibile creare la cartella %1").arg(dir));
        report.done << QStringLiteral("Creata la cartella dell'installazione %1").arg(dir);
    }
    QStringList madeFolders;
    for (const QString& folder : installationFolders()) {
        const QString path = kit::ResolvePath(programFolder, folder);
        // Folders already there are passed over and left out of the report.
        if (QFileInfo(path).isDir()) continue;
        if (!QDir().mkpath(path)) return stop(QStringLiteral("Impossibile creare la cartella %1").arg(folder));
        madeFolders << folder;
    }
    if (!madeFolders.isEmpty()) report.done << QStringLiteral("Create le cartelle: %1").arg(madeFolders.join(u", "));

    // Tables.
    for (const CatalogueTable& t : cat->tables) {
        const QString path = kit::ResolvePath(programFolder, t.table);
        // An existing table is only compared, never altered. A different structure or an
        // unreadable file gives a warning and the run goes on.
        if (QFileInfo::exists(path)) {
            report.done << QStringLiteral("Tabella %1 già presente: lasciata com'è").arg(t.table);
            try {
                auto table = xbase::Table::open(native(path), xbase::OpenOptions{true, true});
                const QStringList diff = differences(table->structure(), Structure(t.fields));
                if (!diff.isEmpty())
                    report.warnings << QStringLiteral("La tabella %1 ha una struttura diversa dal catalogo: %2")
                                           .arg(t.table, diff.join(u"; "));
            } catch (const xbase::Error& e) {
                report.warnings << QStringLiteral("La tabella %1 non si può leggere: %2").arg(t.table, fromEngine(e));
            }
            continue;
        }
        const QFileInfo fi(path);
        // The catalogue may name a folder outside the fixed list above, and createTable needs it
        // to exist.
        if (!QFileInfo(fi.absolutePath()).isDir() && !QDir().mkpath(fi.absolutePath()))
            return stop(QStringLiteral("Impossibile creare la cartella della tabella %1").arg(t.table));
        const QString failure = createTable(path, t, year);
        if (!failure.isEmpty())
            return stop(QStringLiteral("Impossibile creare la tabella %1: %2").arg(t.table, failure));
        report.done << (t.rows.empty() ? QStringLiteral("Creata la tabella %1").arg(t.table)
                                       : QStringLiteral("Creata la tabella %1 con %2 record").arg(t.table).arg(t.rows.size()));
    }

    // Settings: only the keys that are missing.
    {
        kit::TIni ini(kit::ResolvePath(programFolder, QStringLiteral("Velmaris.Ini")));
        int written = 0;
        for (const IniDefault& d : iniDefaults(programFolder)) {
            // Tested key by key, so a settings file from an earlier run gets just the entries it
            // lacks and the user's values stay.
            if (ini.Value(d.section, d.key)) continue;
            if (!d.write(ini)) return stop(QStringLiteral("Impossibile scrivere %1").arg(ini.path()));
            ++written;
        }
        report.done << (written ? QStringLiteral("Velmaris.Ini: scritte %1 impostazioni predefinite").arg(written)
                                : QStringLiteral("Velmaris.Ini: impostazioni già presenti, lasciate come sono"));
    }

    // Mail body templates.
    for (const MailTemplate& m : kMailTemplates) {
        const QString rel = QStringLiteral("Tracciati/") + q(m.file);
        const QString path = kit::ResolvePath(programFolder, rel);
        if (QFileInfo::exists(path)) continue;
        if (!writeFile(path, templateBytes(QString::fromUtf16(m.text))))
            return stop(QStringLiteral("Impossibile scrivere %1").arg(rel));
        report.done << QStringLiteral("Creato il testo della mail %1").arg(rel);
    }

    // The report engine's texts, beside the catalogue in the installation's sources.
    {
        const QString rel = QStringLiteral("Lingua/Italian.xml");
        const QString path = kit::ResolvePath(programFolder, rel);
        if (!QFileInfo::exists(path)) {
            // Looked for beside the catalogue, under the same relative path it gets in the program
            // folder. If it is missing there, that is a warning; a failed copy ends the run.
            const QString from = QFileInfo(cataloguePath).absolutePath() + QStringLiteral("/") + rel;
            if (!QFileInfo::exists(from))
                report.warnings << QStringLiteral("File della lingua %1 non trovato: i report usano i testi predefiniti")
                                       .arg(from);
            else if (!QFile::copy(from, path))
                return stop(QStringLiteral("Impossibile scrivere %1").arg(rel));
            else
                report.done << QStringLiteral("Copiato il file della lingua %1").arg(rel);
        }
    }

    // The program's guide: it describes the program of this build, so a
    // different one already there is replaced.
    {
        const QString rel = QStringLiteral("Help/VL2011.html");
        const QString from = QFileInfo(cataloguePath).absolutePath() + QStringLiteral("/") + rel;
        const QString path = kit::ResolvePath(programFolder, rel);
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly)) {
            report.warnings << QStringLiteral("Guida %1 non trovata: la voce VL2011 lo dirà").arg(from);
        } else {
            const QByteArray guide = source.readAll();
            QFile present(path);
            // False also when the target is missing or can't be opened, so one test covers both a
            // first copy and a replacement. Equal bytes leave the file untouched and unreported.
            const bool same = present.open(QIODevice::ReadOnly) && present.readAll() == guide;
            present.close();
            if (!same) {
                if (!writeFile(path, guide)) return stop(QStringLiteral("Impossibile scrivere %1").arg(rel));
                report.done << QStringLiteral("Copiata la guida del programma %1").arg(rel);
            }
        }
    }

    // Report templates: the file under Report/ and the registry row, each only when missing.
    if (!cat->reports.empty()) {
        // Comes after the tables because it appends to Report/Reports.dbf; the templates are taken
        // from the catalogue's folder.
        const QString failed = installReports(programFolder, QFileInfo(cataloguePath).absolutePath(), cat->reports, report);
        if (!failed.isEmpty()) return stop(failed);
    }

    // Window shapes.
    for (const ShapeBitmap& b : kShapes) {
        const QString path = kit::ResolvePath(programFolder, q(b.file));
        // A picture the user has put in place of the drawn one is kept.
        if (QFileInfo::exists(path)) continue;
        if (!writeImage(path, shapeBitmap(b.size, b.radius, b.top, b.bottom), "BMP"))
            return stop(QStringLiteral("Impossibile scrivere %1").arg(q(b.file)));
        report.done << QStringLiteral("Creata la sagoma della finestra %1").arg(q(b.file));
    }

    // Menu pictures.
    int copied = 0;
    QStringList missing;
    for (const MenuPicture& m : menuPictures()) {
        const QString rel = QStringLiteral("Resource/menu/") + q(m.name) + QStringLiteral(".png");
        const QString path = kit::ResolvePath(programFolder, rel);
        if (QFileInfo::exists(path)) continue;
        const QImage image = themePicture(options.iconTheme, q(m.themeFile));
        if (image.isNull()) {
            // Names are gathered for one warning at the end. No file is written for them, so a
            // later run with a theme that has the picture can still add it.
            missing << q(m.name);
            continue;
        }
        if (!writeImage(path, image, "PNG")) return stop(QStringLiteral("Impossibile scrivere %1").arg(rel));
        ++copied;
    }
    if (copied) report.done << QStringLiteral("Copiate %1 immagini del menu in Resource/menu").arg(copied);
    if (!missing.isEmpty())
        report.warnings << QStringLiteral("Immagini del menu non trovate nel tema %1: %2 (il menu le mostra senza immagine)")
                               .arg(options.iconTheme, missing.join(u", "));

    // Set only here, after the last step: every early return goes through `stop`, which fills in
    // the error instead.
    report.ok = true;
    return report;
}

}  // namespace shell
