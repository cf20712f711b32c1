/*
 * Turns numbers, texts, logicals and dates into display text under a picture, and turns typed text
 * back into numbers and dates. A picture is first split into flags and a template; numbers then go
 * through fillNumber, which Transform and FitsPicture share, so the fit test and the asterisks
 * cannot disagree. Typed numbers take the opposite road through parseTyped, which both ParseNumber
 * overloads wrap. No mutable state is kept, so calls may come in any order.
 */
#include "kit/format.h"

#include <algorithm>

#include "kit/dataset.h"
#include "xbase/text.h"

namespace kit {

// Only the blank character is cut, not tabs or line ends; leading blanks stay, and a text of
// blanks alone becomes empty.
QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

namespace {

struct Picture {
    bool italian = false;
    bool upper = false;
    QString tmpl;  // empty: no template
};

// One test for three uses: where the functions of a picture end, which template positions take
// digits, and how many decimals a value is rounded to. They have to agree, or the digits would not
// line up with their slots.
bool isDigitSlot(QChar c) { return c == QLatin1Char('9') || c == QLatin1Char('#'); }

// Without a leading '@' the whole text is the template. "@E 9,999.99" gives italian and the
// template "9,999.99"; "@!" gives upper and an empty template. Function letters other than E and !
// are skipped without error.
Picture parsePicture(const QString& text) {
    Picture p;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n > 0 && text[0] == QLatin1Char('@')) {
        // Functions run to the first blank, or to the first digit slot when
        // the blank was left out ("@E9,999.9").
        for (i = 1; i < n && text[i] != QLatin1Char(' ') && !isDigitSlot(text[i]); ++i) {
            const QChar f = text[i].toUpper();
            if (f == QLatin1Char('E')) p.italian = true;
            if (f == QLatin1Char('!')) p.upper = true;
        }
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
    }
    p.tmpl = text.mid(i);
    return p;
}

QString upper(const QString& s) { return fromTable(xbase::upper1252(toTable(s))); }

// The digits of |v| at `decimals` places, split at the point.
struct Digits {
    bool negative;
    QString whole;
    QString fraction;
};

Digits digitsOf(const xbase::Decimal& value, int decimals) {
    // Rounding comes before the sign and the digits are read, because it can add a digit: 999.996
    // at two places is 1000.00 and no longer fits "999.99".
    const xbase::Decimal r = value.rescaled(decimals);
    Digits d{r.isNegative(), {}, {}};
    // The sign is taken off here and kept in `negative`, so that `whole` holds digits alone and
    // fillNumber can place the minus itself.
    const QString s = QString::fromStdString((d.negative ? -r : r).toString(decimals));
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    d.whole = dot < 0 ? s : s.left(dot);
    d.fraction = dot < 0 ? QString() : s.mid(dot + 1);
    return d;
}

// Fills a numeric template; nullopt when the value does not fit.
std::optional<QString> fillNumber(const xbase::Decimal& value, const Picture& p) {
    const QChar thousands = p.italian ? QLatin1Char('.') : QLatin1Char(',');
    const QChar point = p.italian ? QLatin1Char(',') : QLatin1Char('.');

    // With no template the value keeps its own decimals and gets no thousands separators, and it
    // always fits.
    if (p.tmpl.isEmpty()) {
        QString s = QString::fromStdString(value.toString(value.scale()));
        if (p.italian) s.replace(QLatin1Char('.'), point);
        return s;
    }

    const qsizetype dot = p.tmpl.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? p.tmpl : p.tmpl.left(dot);
    const QString fraction = dot < 0 ? QString() : p.tmpl.mid(dot + 1);
    const auto decimals = static_cast<int>(std::count_if(fraction.begin(), fraction.end(), isDigitSlot));
    const bool wholeSlots = std::any_of(whole.begin(), whole.end(), isDigitSlot);

    Digits d = digitsOf(value, decimals);
    // A template such as ".99" has no slot for the zero of 0.50. Dropping that zero lets it show
    // as ".50", while 1.50 keeps its "1" and is refused as too wide.
    if (!wholeSlots && d.whole == QLatin1String("0")) d.whole.clear();

    // The whole part, right to left: digits, then the sign, then blanks;
    // a separator shows only while digits remain on its left.
    QString out = whole;
    qsizetype next = d.whole.size() - 1;
    bool signPending = d.negative;
    // With "@E 9,999.99", -123.5 puts 3, 2 and 1 in the last three slots, the minus where the
    // separator would stand, and a blank in front: " -123,50". The value -1234.5 uses every
    // position for digits and the separator, so its sign finds no room.
    for (qsizetype pos = whole.size() - 1; pos >= 0; --pos) {
        const QChar c = whole[pos];
        if (!isDigitSlot(c) && c != QLatin1Char(',')) continue;  // a literal stays
        if (isDigitSlot(c) && next >= 0) {
            out[pos] = d.whole[next--];
        } else if (c == QLatin1Char(',') && next >= 0) {
            out[pos] = thousands;
        } else if (signPending) {
            out[pos] = QLatin1Char('-');
            signPending = false;
        } else {
            out[pos] = QLatin1Char(' ');
        }
    }
    // Digits or a sign left over mean that the number would be shown cut, so no text is returned
    // at all.
    if (next >= 0 || signPending) return std::nullopt;

    if (dot >= 0) {
        out += point;
        qsizetype k = 0;
        // d.fraction was made with as many decimals as there are slots here, so k stays within it;
        // literals are copied without advancing k.
        for (QChar c : fraction) out += isDigitSlot(c) ? d.fraction[k++] : c;
    }
    return out;
}

// Without a template the text keeps its own length. With one, "99/99" turns "1234" into "12/34"
// and "12" into "12/  ": missing characters become blanks, and those beyond the last slot are
// dropped. Slots do not check what they take, so a '9' accepts a letter too.
QString fillText(const QString& text, const Picture& p) {
    const QString s = p.upper ? upper(text) : text;
    if (p.tmpl.isEmpty()) return s;
    static const QString takes = QStringLiteral("X9#ANLY");
    QString out;
    qsizetype k = 0;
    for (QChar c : p.tmpl) {
        const QChar u = c.toUpper();
        if (takes.contains(u) || c == QLatin1Char('!')) {
            const QString one = k < s.size() ? QString(s[k++]) : QStringLiteral(" ");
            out += c == QLatin1Char('!') ? upper(one) : one;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QString Transform(const xbase::Decimal& value, const QString& picture) {
    const Picture p = parsePicture(picture);
    // Asterisks cover the template only, not the functions: 12345 under "@E 9,999" gives five of
    // them.
    if (auto s = fillNumber(value, p)) return *s;
    return QString(p.tmpl.size(), QLatin1Char('*'));
}

QString Transform(const QString& text, const QString& picture) {
    return fillText(text, parsePicture(picture));
}

QString Transform(const QDate& date, const QString&) { return FormatDate(date); }

QString Transform(const QVariant& value, const QString& picture) {
    if (!value.isValid()) return {};
    // Decimal is tested before the switch because a custom type gets its id at run time, which
    // cannot be a case label.
    if (value.metaType() == QMetaType::fromType<xbase::Decimal>())
        return Transform(value.value<xbase::Decimal>(), picture);
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            // A logical ignores the picture, as dates do.
            return Transform(value.toBool());
        case QMetaType::QDate:
            return FormatDate(value.toDate());
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::UShort:
            return Transform(xbase::Decimal(value.toLongLong()), picture);
        case QMetaType::Double:
        case QMetaType::Float:
            return Transform(xbase::Decimal::fromDouble(value.toDouble()), picture);
        default:
            return Transform(value.toString(), picture);
    }
}

bool FitsPicture(const xbase::Decimal& value, const QString& picture) {
    return fillNumber(value, parsePicture(picture)).has_value();
}

// Counts the slots after the first point, the same count fillNumber rounds to; literals after the
// point are not counted.
int PictureDecimals(const QString& picture) {
    const QString t = parsePicture(picture).tmpl;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0) return 0;
    const QString f = t.mid(dot + 1);
    return static_cast<int>(std::count_if(f.begin(), f.end(), isDigitSlot));
}

namespace {

// `tooLong`: a number, but of more integer digits than any field holds.
std::optional<xbase::Decimal> parseTyped(const QString& text, bool& tooLong) {
    // Set on every call, so callers may pass the flag uninitialised.
    tooLong = false;
    QString t = text.trimmed();
    // An empty edit counts as zero, not as an error. A sign alone gets past this test and is
    // refused further down, where no digits are found.
    if (t.isEmpty()) return xbase::Decimal{};
    bool negative = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        t.remove(0, 1);
    }

    QString whole = t, fraction;
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    // Once a comma is present, every point to its left must separate thousands: "1.234,5" is
    // accepted and "12.5,3" is not. A second comma lands in the fraction and fails the digit test.
    if (comma >= 0) {
        whole = t.left(comma);
        fraction = t.mid(comma + 1);
    } else if (t.count(QLatin1Char('.')) == 1) {
        // A lone point not followed by a group of three is the keypad's
        // decimal key: "12.5" is twelve and a half, "1.234" is 1234.
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        // A point in first place has no group before it, so ".125" is a fraction although three
        // digits follow.
        if (dot == 0 || t.size() - dot - 1 != 3) {
            whole = t.left(dot);
            fraction = t.mid(dot + 1);
        }
    }

    const QStringList groups = whole.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        // The first group may have one to three digits and the later ones exactly three, so
        // "1.23.456" is refused. A single group may have any length, even none, which lets ",5"
        // through.
        const bool sizeOk = groups.size() == 1 || (i == 0 ? g.size() >= 1 && g.size() <= 3 : g.size() == 3);
        if (!sizeOk) return std::nullopt;
        // The explicit range admits ASCII digits only; QChar::isDigit would also accept the digits
        // of other scripts.
        for (QChar c : g)
            if (c.unicode() < '0' || c.unicode() > '9') return std::nullopt;
    }
    for (QChar c : fraction)
        if (c.unicode() < '0' || c.unicode() > '9') return std::nullopt;
    const QString digits = groups.join(QString());
    if (digits.isEmpty() && fraction.isEmpty()) return std::nullopt;
    // No numeric field holds more integer digits: beyond them only overflow waits.
    constexpr qsizetype kMaxWholeDigits = 20;
    // Leading zeros do not count towards the limit, so a long run of them before a small number is
    // still accepted.
    qsizetype leading = 0;
    while (leading < digits.size() && digits[leading] == QLatin1Char('0')) ++leading;
    if (digits.size() - leading > kMaxWholeDigits) {
        tooLong = true;
        return std::nullopt;
    }

    // The parser gets plain notation, without groups and with a point: "-1.234,5" arrives as
    // "-1234.5".
    std::string plain = (negative ? "-" : "") + digits.toStdString();
    if (!fraction.isEmpty()) plain += "." + fraction.toStdString();
    return xbase::Decimal::parse(plain);
}

}  // namespace

std::optional<xbase::Decimal> ParseNumber(const QString& text) {
    bool tooLong;
    // The flag is dropped: here a number that is too long and a text that is no number both give
    // nullopt.
    return parseTyped(text, tooLong);
}

TypedNumber ParseNumber(const QString& text, int width, int decimals) {
    bool tooLong;
    auto v = parseTyped(text, tooLong);
    // Three outcomes: a value; no value with tooWide set, for a real number the field cannot hold;
    // no value with tooWide clear, for text that is no number. The `v &&` test keeps the last from
    // being reported as too wide.
    if (tooLong || (v && !v->toField(width, decimals))) return {std::nullopt, true};
    return {v, false};
}

QString FormatDate(const QDate& date) {
    // Ten characters, as wide as a real date, so columns stay aligned.
    if (!date.isValid()) return QStringLiteral("  /  /    ");
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate ParseDate(const QString& text) { return toQDate(xbase::Date::fromDmy(toTable(text.trimmed()))); }

// The empty table date and the null QDate stand for each other in both directions, so a blank date
// survives the round trip.
QDate toQDate(const xbase::Date& d) { return d.isEmpty() ? QDate() : QDate(d.year(), d.month(), d.day()); }

xbase::Date toXDate(const QDate& d) {
    return d.isValid() ? xbase::Date::fromYmd(d.year(), d.month(), d.day()) : xbase::Date{};
}

}  // namespace kit
