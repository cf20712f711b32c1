#pragma once
// How the system shows amounts, numbers, texts, logicals and dates, and how
// it reads back what the user types. Every control, grid and print goes
// through these, so a picture such as "@E 9,999,999.99" means one thing.
//
// A picture is "@<functions> <template>" or just a template:
//   functions  E  Italian separators: ',' in the template shows as '.'
//                 (thousands) and '.' as ',' (decimals);
//              !  upper case (Windows-1252 letters, accented ones included).
//   numeric template: '9' or '#' a digit, ',' a thousands separator shown
//              only between digits, '.' the decimal point; other characters
//              stand as they are. The result is as wide as the template,
//              right-aligned, rounded half away from zero to the template's
//              decimals, the minus sign just before the first digit. A value
//              that does not fit (its sign included) shows as asterisks over
//              the whole width: a wrong figure is never shown.
//   text template: 'X' '9' '#' 'A' 'N' 'L' 'Y' take the next character,
//              '!' takes it upper-cased, anything else stands as it is; the
//              result is as wide as the template.
// "@E9,999.9" (no blank after the functions) is read as "@E 9,999.9".

#include <QDate>
#include <QString>
#include <QVariant>
#include <concepts>
#include <optional>

#include "xbase/date.h"
#include "xbase/decimal.h"

namespace kit {

// The text without its trailing blanks (fields are stored padded).
QString TrimRight(const QString& s);

QString Transform(const xbase::Decimal& value, const QString& picture);
inline QString Transform(long long value, const QString& picture) {
    return Transform(xbase::Decimal(value), picture);
}
QString Transform(const QString& text, const QString& picture);
// Logicals show "Si" or "No" (only a real bool gets here, not a number).
template <std::same_as<bool> B>
QString Transform(B value, const QString& = {}) {
    return value ? QStringLiteral("Si") : QStringLiteral("No");
}
QString Transform(const QDate& date, const QString& = {});
// Dispatches on what the variant holds (xbase::Decimal, integers, bool,
// QDate, QString); a double goes through its shortest decimal text.
QString Transform(const QVariant& value, const QString& picture);

// Whether `value` shows in `picture` without asterisks.
bool FitsPicture(const xbase::Decimal& value, const QString& picture);
// Decimal places of a numeric picture ("@E 9,999.99" -> 2).
int PictureDecimals(const QString& picture);

// A typed Italian number: "1.234,5", "-0,25", ",5", "1234". A '.' is a
// thousands separator when groups of three digits follow it; a lone '.'
// followed by anything else is taken as the decimal point (the numeric
// keypad's key). Blank gives 0; anything else not a number gives nullopt,
// and so does a number of more integer digits than any numeric field holds.
std::optional<xbase::Decimal> ParseNumber(const QString& text);
// The same, typed for a numeric field of `width` and `decimals`: a number
// that, rounded to the decimals, does not fit the field (its sign included)
// has no value and is told apart from what is no number at all.
struct TypedNumber {
    std::optional<xbase::Decimal> value;
    bool tooWide = false;
};
TypedNumber ParseNumber(const QString& text, int width, int decimals);

// dd/mm/yyyy; the empty date shows as "  /  /    ".
QString FormatDate(const QDate& date);
// dd/mm/yyyy or dd/mm/yy (60-99 -> 1960-1999, 00-59 -> 2000-2059);
// anything else gives the null date.
QDate ParseDate(const QString& text);

QDate toQDate(const xbase::Date& d);
xbase::Date toXDate(const QDate& d);

// --- the pictures of the system's amounts and quantities, one name each
// Prices of articles and movements (PREZZO_L, PREZZO_A, PREZZO).
inline const QString PIC_PREZZO = QStringLiteral("@E 9,999,999,999.99999");
// Amounts of movements and their total (IMPORTO).
inline const QString PIC_IMPORTO = QStringLiteral("@E 9,999,999,999,999.99999");
// The stock value of an article (VALORE).
inline const QString PIC_VALORE = QStringLiteral("@E 99,999,999,999,999.99999");
// Quantities of stock (QTA_DISP, QTA_PRENO, QTA_ASSEG).
inline const QString PIC_QTA = QStringLiteral("@E 999,999,999.9");
// An article's ordered quantity, minimum stock and minimum order (ORDINATO, SCORTA, MINORD).
inline const QString PIC_QTA_SCORTA = QStringLiteral("@E 99,999.9");
// The quantity to order, derived from them.
inline const QString PIC_QTA_DA_ORDINARE = QStringLiteral("@E 999,999.9");
// A movement's quantity and their total (QTA_SC).
inline const QString PIC_QTA_MOVIMENTO = QStringLiteral("@E 9,999,999.9");
// Hourly prices and costs of labour (PREZZO_MO, COSTO_MO, MO_RIF).
inline const QString PIC_PREZZO_ORARIO = QStringLiteral("@E 999.99");
// VAT rates (VALIVA1..VALIVA4), and a rate shown whole.
inline const QString PIC_ALIQUOTA = QStringLiteral("@E 99.99");
inline const QString PIC_ALIQUOTA_INTERA = QStringLiteral("@E 99");
// Cost and tariff per kilometre (COSTO_KM, TARIFFA_KM).
inline const QString PIC_TARIFFA_KM = QStringLiteral("@E 99.99");
// Document totals and instalments (IMPONI_TOT, IMPOSTA, INCASSATO, IMPORTO_RA, ...).
inline const QString PIC_IMPORTO_DOC = QStringLiteral("@E 9,999,999,999,999.99");
// The counters of the service record, and the shorter one of the DLI.
inline const QString PIC_CONTATORE = QStringLiteral("@E 9999999999");
inline const QString PIC_CONTATORE_DLI = QStringLiteral("@E 99999999");

}  // namespace kit
