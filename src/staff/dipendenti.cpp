#include "staff/dipendenti.h"

#include "kit/paths.h"

namespace staff {

std::optional<QString> NomeCartella(const QString& cognome, const QString& nome) {
    QString name = cognome.trimmed() + nome.trimmed();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20) c = QLatin1Char('_');
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return std::nullopt;
    return name;
}

std::optional<QString> CartellaDipendente(const QString& cognome, const QString& nome) {
    const std::optional<QString> name = NomeCartella(cognome, nome);
    if (!name) return std::nullopt;
    return kit::ResolvePath(kCartellaDipend + QLatin1Char('/') + *name);
}

QString CodiceDipendente(const QString& cognome, const QString& nome) {
    return cognome.trimmed().left(3) + nome.trimmed().left(3);
}

}  // namespace staff
