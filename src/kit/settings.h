#pragma once
// Settings files (Velmaris.Ini and the tools' own) in the Windows INI form:
// "[section]" lines, "key=value" lines, section and key names matched
// without regard to case, blanks allowed inside a key. The file is
// Windows-1252 text with CRLF or LF line ends.
//
// Values are text; each kind is read and written its own way:
//   logical  ".T."/".F."; true when the value, upper-cased, is a non-empty
//            part of ".T." (".T.", "T", ".T", "T." or "."), else false
//   number   its shortest decimal text; read as the leading number of the
//            value (blanks, an optional sign, digits, an optional point and
//            digits: "12abc" is 12, "-1.5x" is -1.5, "1,5" is 1), 0 when
//            there is none
//   date     dd/mm/yyyy (an empty date as an empty value); read in the
//            process's date format, two-digit years pivoting at 1960; a
//            value that is no date gives the empty (null) date
//   time     hh:mm:ss; read as written
//   text     without leading and trailing blanks; read as written
// Surrounding blanks and tabs of keys and values never count. A key that is
// present reads as its value even when empty; an absent key, section or file
// gives the caller's default. The first occurrence of a key wins.
//
// A write changes only the key it sets: an existing key keeps its line up to
// the value, a new key goes after the last key of its section, a new section
// at the end of the file; every other byte stays. The file is re-read and
// replaced (a new file renamed over it) under a lock on "<file>.lock" beside
// it, so writers of different keys in different processes all keep theirs.
// A write that cannot be done (read-only folder or file, a line break in the
// value) returns false and leaves the file as it was; nothing is shown.

#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <optional>

#include "xbase/decimal.h"

namespace kit {

// --- keys with their kind and default, for the registry below
struct IniLogical {
    const char* section;
    const char* key;
    bool def;
};
struct IniNumber {
    const char* section;
    const char* key;
    int def;
};
struct IniDate {
    const char* section;
    const char* key;
    bool todayByDefault;  // else an absent key gives the empty date
};
struct IniTime {
    const char* section;
    const char* key;
    const char* def;
};
struct IniText {
    const char* section;
    const char* key;
    const char* def;
};
// A folder whose default lies under the program folder ("" is the folder itself).
struct IniFolder {
    const char* section;
    const char* key;
    const char* underProgramFolder;
};

class TIni {
public:
    // The file is found whatever its letter case; it need not exist.
    explicit TIni(const QString& path);
    // The file's path as found now.
    QString path() const;

    bool ReadBool(const QString& section, const QString& key, bool def) const;
    xbase::Decimal ReadNumber(const QString& section, const QString& key, const xbase::Decimal& def) const;
    QDate ReadDate(const QString& section, const QString& key, const QDate& def) const;
    QString ReadTime(const QString& section, const QString& key, const QString& def) const;
    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    // The raw value, nullopt when the key is absent.
    std::optional<QString> Value(const QString& section, const QString& key) const;

    bool WriteBool(const QString& section, const QString& key, bool value);
    bool WriteNumber(const QString& section, const QString& key, const xbase::Decimal& value);
    bool WriteDate(const QString& section, const QString& key, const QDate& value);
    bool WriteTime(const QString& section, const QString& key, const QString& value);
    bool WriteTime(const QString& section, const QString& key, const QTime& value);
    bool WriteString(const QString& section, const QString& key, const QString& value);

    // The same through the registry, with the key's own default.
    bool Read(const IniLogical& k) const;
    xbase::Decimal Read(const IniNumber& k) const;
    QDate Read(const IniDate& k) const;
    QString Read(const IniTime& k) const;
    QString Read(const IniText& k) const;
    QString Read(const IniFolder& k) const;
    bool Write(const IniLogical& k, bool value);
    bool Write(const IniNumber& k, const xbase::Decimal& value);
    bool Write(const IniDate& k, const QDate& value);
    bool Write(const IniTime& k, const QString& value);
    bool Write(const IniText& k, const QString& value);
    bool Write(const IniFolder& k, const QString& value);

private:
    bool write(const QString& section, const QString& key, const QString& value);
    QString path_;
};

// The default of a folder key: the folder under the program folder, found
// whatever its case.
QString DefaultOf(const IniFolder& k);

// Velmaris.Ini in the program folder.
TIni VelmarisIni();

// Every key of Velmaris.Ini, with its section, kind and default.
namespace VelmarisKeys {

inline constexpr IniLogical ReportDesign{"REPORT", "DESIGN", false};
inline constexpr IniLogical ReportFr3{"REPORT", "FR3", false};
inline constexpr IniNumber MenuStile{"MENU", "STILE", 4};  // 0 to 4

inline constexpr IniFolder PathImmMagazzino{"PATH", "IMM_MAGAZZINO", "Foto"};
inline constexpr IniFolder PathPdfPreventivi{"PATH", "PDF_PREVENTIVI", "PDF\\Preventivi"};
inline constexpr IniFolder PathPdfDdt{"PATH", "PDF_DDT", "PDF\\DDTDLI"};
inline constexpr IniFolder PathPdfFatture{"PATH", "PDF_FATTURE", "PDF\\Fatture"};
inline constexpr IniFolder PathDati{"PATH", "DATI", ""};

inline constexpr IniLogical PrevTipoStampa{"PREV", "TIPO_STAMPA", false};
inline constexpr IniLogical PrevGenPdf{"PREV", "GEN_PDF", false};

inline constexpr IniTime DdtdliOraTrasp{"DDTDLI", "ORA_TRASP", "07:45:00"};
inline constexpr IniDate DdtdliDataTrasp{"DDTDLI", "DATA_TRASP", true};
inline constexpr IniLogical DdtdliDatiTrasp{"DDTDLI", "DATI_TRASP", false};
inline constexpr IniLogical DdtdliAnteprima{"DDTDLI", "ANTEPRIMA", false};
inline constexpr IniLogical DdtdliGeneraPdf{"DDTDLI", "GENERAPDF", false};

inline constexpr IniTime FatOraTrasp{"FAT", "ORA_TRASP", "07:45:00"};
inline constexpr IniLogical FatAnteprima{"FAT", "ANTEPRIMA", false};
inline constexpr IniLogical FatGeneraPdf{"FAT", "GENERAPDF", false};
inline constexpr IniLogical FatDatiTrasp{"FAT", "DATI_TRASP", false};

inline constexpr IniText DestinazioneOrdini{"DESTINAZIONE", "ORDINI", ""};

inline constexpr IniNumber TariffeViaggio{"TARIFFE", "VIAGGIO", 0};
inline constexpr IniNumber TariffeOrdinario1{"TARIFFE", "ORDINARIO1", 0};
inline constexpr IniNumber TariffeOrdinario2{"TARIFFE", "ORDINARIO2", 0};
inline constexpr IniNumber TariffeStraordinario1{"TARIFFE", "STRAORDINARIO1", 0};
inline constexpr IniNumber TariffeStraordinario2{"TARIFFE", "STRAORDINARIO2", 0};
inline constexpr IniNumber TariffeStraordinario3{"TARIFFE", "STRAORDINARIO3", 0};
inline constexpr IniNumber TariffeVitto{"TARIFFE", "VITTO", 0};
inline constexpr IniNumber TariffeAlloggio{"TARIFFE", "ALLOGGIO", 0};
inline constexpr IniNumber TariffeTrasferta{"TARIFFE", "TRASFERTA", 0};
inline constexpr IniNumber TariffeExtra{"TARIFFE", "EXTRA", 0};
inline constexpr std::array<IniNumber, 10> Tariffe{
    TariffeViaggio,        TariffeOrdinario1, TariffeOrdinario2, TariffeStraordinario1, TariffeStraordinario2,
    TariffeStraordinario3, TariffeVitto,      TariffeAlloggio,   TariffeTrasferta,      TariffeExtra};

inline constexpr IniLogical DossierDpi{"Dossier", "DPI", true};
inline constexpr IniLogical DossierAttrezzi{"Dossier", "ATTREZZI", true};
inline constexpr IniLogical DossierStrumenti{"Dossier", "STRUMENTI", true};
inline constexpr IniLogical DossierTess1{"Dossier", "TESS1", true};
inline constexpr IniLogical DossierTess2{"Dossier", "TESS2", true};
inline constexpr IniLogical DossierManuali{"Dossier", "MANUALI", true};
inline constexpr IniLogical DossierAssunzione{"Dossier", "ASSUNZIONE", true};
inline constexpr IniLogical DossierPrivacy{"Dossier", "PRIVACY", true};
inline constexpr IniLogical DossierCi{"Dossier", "CI", true};
inline constexpr IniLogical DossierCf{"Dossier", "CF", true};
inline constexpr IniLogical DossierDf{"Dossier", "DF", true};
inline constexpr std::array<IniLogical, 11> DossierChoices{
    DossierDpi,        DossierAttrezzi, DossierStrumenti, DossierTess1, DossierTess2, DossierManuali,
    DossierAssunzione, DossierPrivacy,  DossierCi,        DossierCf,    DossierDf};
inline constexpr IniDate DossierData{"Dossier", "DATA", false};

inline constexpr IniDate DataPresenzeInizio{"DATA_PRESENZE", "DATA INIZIO", true};
inline constexpr IniDate DataPresenzeFine{"DATA_PRESENZE", "DATA FINE", true};

}  // namespace VelmarisKeys

}  // namespace kit
