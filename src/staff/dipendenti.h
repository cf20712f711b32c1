// The employee register: Dipend\Dipend.DBF, one record per employee keyed by
// the tax code COD_FISC, the three tables of issued equipment linked by it,
// and each employee's own folder under Dipend\.
#pragma once

#include <QString>
#include <optional>

namespace staff {

inline const QString kCartellaDipend = QStringLiteral("Dipend");
inline const QString kDipend = QStringLiteral("Dipend.DBF");
inline const QString kAttrezziDip = QStringLiteral("ATTREZZI_DIP.Dbf");
inline const QString kDpiDip = QStringLiteral("DPI_DIP.Dbf");
inline const QString kStrumeDip = QStringLiteral("STRUME_DIP.Dbf");
inline constexpr int kLenCodFisc = 16;

// The pictures of the rates and allowances.
inline const QString PIC_TARIFFA_ORARIA = QStringLiteral("@E 99.9");
inline const QString PIC_TARIFFA_GIORNALIERA = QStringLiteral("@E 999.99");

// The trimmed surname and name joined with nothing between them, as the
// employee's folder and dossier are named ("ROSSI", "MARIO" -> "ROSSIMARIO").
// Separators and the characters no file name may hold become "_", so the
// name always stays one folder under Dipend; a name that would still mean
// "." or ".." (or nothing) is none.
std::optional<QString> NomeCartella(const QString& cognome, const QString& nome);

// The employee's folder under the program folder (no trailing separator),
// or none when the name is refused by NomeCartella.
std::optional<QString> CartellaDipendente(const QString& cognome, const QString& nome);

// CODICE_DI: the first three characters of the trimmed surname followed by
// the first three of the trimmed name.
QString CodiceDipendente(const QString& cognome, const QString& nome);

}  // namespace staff
