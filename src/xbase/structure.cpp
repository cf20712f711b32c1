/*
 * Lays out a record's fields and converts values to and from their bytes. A structure grows
 * through addField, which gives the next field its offset, whether the definitions come from a
 * caller and are validated here or were read from a table's header. The codecs then work on a raw
 * record pointer with the field's offset and width; they keep no state, and the caller must supply
 * a buffer of the full record length.
 */
#include "structure.h"

#include <cstring>

#include "error.h"
#include "text.h"

namespace xbase {

Type Field::valueType() const {
    switch (type) {
        case 'N':
        case 'F': return Type::Number;
        case 'D': return Type::Date;
        case 'L': return Type::Logical;
        default: return Type::Text;
    }
}

const char* typeName(Type t) {
    switch (t) {
        case Type::Text: return "carattere";
        case Type::Number: return "numerico";
        case Type::Date: return "data";
        case Type::Logical: return "logico";
    }
    return "?";
}

// Works on an upper-case copy of each definition and adds it only once it has passed, so the
// repeat check sees just the fields before it.
Structure::Structure(const std::vector<FieldDef>& defs) {
    for (const auto& d : defs) {
        Field f{upper1252(d.name), static_cast<char>(upper1252(d.type)), d.width, d.decimals, 0};
        if (f.name.empty() || f.name.size() > 10)
            throw Error(ErrorCode::Invalid, "nome di campo non valido: '" + d.name + "'");
        for (char c : f.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                throw Error(ErrorCode::Invalid, "nome di campo non valido: '" + d.name + "'");
        if (indexOf(f.name) >= 0) throw Error(ErrorCode::Invalid, "campo ripetuto: " + f.name);
        switch (f.type) {
            case 'C':
                if (f.width < 1 || f.width > 254) throw Error(ErrorCode::Invalid, "larghezza non valida per " + f.name);
                f.decimals = 0;
                break;
            case 'N':
                // Decimals need room for the point and one digit before it: width 5 allows 3
                // decimals ("9.999") and refuses 4.
                if (f.width < 1 || f.width > 20 || f.decimals < 0 || f.decimals > 15 ||
                    (f.decimals > 0 && f.decimals > f.width - 2))
                    throw Error(ErrorCode::Invalid, "larghezza non valida per " + f.name);
                break;
            // For D, L and M the width asked for is overridden, not checked.
            case 'D': f.width = 8; f.decimals = 0; break;
            case 'L': f.width = 1; f.decimals = 0; break;
            case 'M': f.width = 10; f.decimals = 0; break;
            default: throw Error(ErrorCode::Invalid, "tipo di campo non valido per " + f.name);
        }
        addField(f);
    }
    if (fields_.empty()) throw Error(ErrorCode::Invalid, "struttura senza campi");
}

// Offsets start at 1, after the delete flag: a C field of 10 and an N field of 5 get offsets 1 and
// 11 and make a record of 16 bytes. packed_ must grow together with fields_, since indexOf uses a
// position found in one as the index into the other.
void Structure::addField(const Field& f) {
    Field g = f;
    g.offset = recordLength_;
    recordLength_ += g.width;
    PackedName k;
    pack(g.name, k);
    packed_.push_back(k);
    fields_.push_back(g);
}

bool Structure::hasMemo() const {
    for (const auto& f : fields_)
        if (f.type == 'M') return true;
    return false;
}

// Raises ASCII letters only and fills the rest of the 16 bytes with zeros, so equal names compare
// equal as two integers. A name that is empty or longer than 16 characters is refused, which
// indexOf reports as absent.
bool Structure::pack(std::string_view name, PackedName& out) {
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ' || name.back() == '\0')) name = trim(name);
    if (name.empty() || name.size() > 16) return false;
    unsigned char b[16] = {};
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        b[i] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
    }
    std::memcpy(&out.lo, b, 8);
    std::memcpy(&out.hi, b + 8, 8);
    return true;
}

int Structure::indexOf(std::string_view name) const {
    PackedName key;
    if (!pack(name, key)) return -1;
    for (size_t i = 0; i < packed_.size(); ++i)
        if (packed_[i] == key) return static_cast<int>(i);
    return -1;
}

int Structure::require(std::string_view name) const {
    int i = indexOf(name);
    if (i < 0) throw Error(ErrorCode::UnknownField, "campo inesistente: " + std::string(name));
    return i;
}

namespace codec {

std::string_view text(const Field& f, const char* rec) {
    return {rec + f.offset, static_cast<size_t>(f.width)};
}

bool isBlank(const Field& f, const char* rec) {
    for (int i = 0; i < f.width; ++i)
        if (rec[f.offset + i] != ' ' && rec[f.offset + i] != '\0') return false;
    return true;
}

Decimal number(const Field& f, const char* rec) {
    // Fast path for the common "   123.45" form; anything odd goes to parse.
    const NumberText n = scanNumber(f, rec);
    // Up to 18 digits fit a signed 64-bit integer; beyond that the scanned units may have wrapped,
    // so the text is parsed afresh. "  -12.50" takes the short way as 1250 units, scale 2,
    // negative. An all-blank field does too, with no digits, and gives 0.
    if (!n.plain || n.digits > 18) {
        auto d = Decimal::parse(text(f, rec));
        return d ? *d : Decimal{};
    }
    const auto v = static_cast<long long>(n.units);
    return Decimal::fromUnits(n.negative ? -v : v, n.scale);
}

Date date(const Field& f, const char* rec) {
    if (f.type != 'D') return {};
    return Date::fromStorage(text(f, rec));
}

bool logical(const Field& f, const char* rec) {
    char c = rec[f.offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// In the text form whatever is not a digit is skipped, so leading spaces do no harm and a blank
// field gives 0.
uint32_t memoBlock(const Field& f, const char* rec) {
    uint32_t n = 0;
    if (f.width == 4) {  // dBASE 7 / FoxPro style binary pointer
        std::memcpy(&n, rec + f.offset, 4);
        return n == 0x20202020u ? 0 : n;  // a blanked record's four spaces: no memo
    }
    for (int i = 0; i < f.width; ++i) {
        char c = rec[f.offset + i];
        if (c >= '0' && c <= '9') n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    return n;
}

// Block 0 leaves a text field blank, while the four-byte form stores a binary zero; memoBlock
// reads both as no memo. Other numbers are right-aligned: block 12 in a width of 10 is eight
// spaces and "12".
void putMemoBlock(const Field& f, char* rec, uint32_t block) {
    if (f.width == 4) {  // the binary pointer memoBlock reads
        std::memcpy(rec + f.offset, &block, 4);
        return;
    }
    std::memset(rec + f.offset, ' ', static_cast<size_t>(f.width));
    if (block == 0) return;
    std::string s = std::to_string(block);
    if (s.size() > static_cast<size_t>(f.width))
        throw Error(ErrorCode::TooWide, "blocco memo " + s + " troppo grande per il campo " + f.name);
    std::memcpy(rec + f.offset + f.width - static_cast<int>(s.size()), s.data(), s.size());
}

void blank(const Field& f, char* rec) { std::memset(rec + f.offset, ' ', static_cast<size_t>(f.width)); }

// The value's kind and fit are checked before the first byte is copied, so a refused value leaves
// the record as it was.
void put(const Field& f, char* rec, const Value& v) {
    auto mismatch = [&] {
        return Error(ErrorCode::TypeMismatch,
                     "valore " + std::string(typeName(v.type())) + " per il campo " + f.name);
    };
    char* p = rec + f.offset;
    switch (f.type) {
        case 'C': {
            if (!v.isText()) throw mismatch();
            const std::string& s = v.text();
            size_t n = std::min(s.size(), static_cast<size_t>(f.width));
            std::memcpy(p, s.data(), n);
            std::memset(p + n, ' ', static_cast<size_t>(f.width) - n);
            break;
        }
        case 'N':
        case 'F': {
            if (!v.isNumber()) throw mismatch();
            auto s = v.number().toField(f.width, f.decimals);
            if (!s)
                throw Error(ErrorCode::TooWide, "valore " + v.number().toString() + " troppo grande per il campo " +
                                                    f.name + " (" + std::to_string(f.width) + "," +
                                                    std::to_string(f.decimals) + ")");
            std::memcpy(p, s->data(), s->size());
            break;
        }
        case 'D': {
            if (!v.isDate()) throw mismatch();
            std::string s = v.date().toStorage();
            // The copy below takes the text's own length, so a length other than the field's would
            // spill into the next field or leave old bytes behind.
            if (s.size() != static_cast<size_t>(f.width))
                throw Error(ErrorCode::TooWide, "data " + s + " non adatta al campo " + f.name + " largo " +
                                                    std::to_string(f.width));
            std::memcpy(p, s.data(), s.size());
            break;
        }
        case 'L':
            if (!v.isLogical()) throw mismatch();
            *p = v.logical() ? 'T' : 'F';
            break;
        default:
            // A memo's text lives outside the record, which holds just its block number; the table
            // writes the text first and then calls putMemoBlock.
            throw Error(ErrorCode::Invalid, "il campo memo " + f.name + " si scrive attraverso la tabella");
    }
}

}  // namespace codec

}  // namespace xbase
