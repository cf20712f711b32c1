// Expressions of templates on their own, over a scope of fixed values.

#include <gtest/gtest.h>

#include <QVariantList>
#include <map>

#include "report/expression.h"
#include "report/language.h"

using report::ExprError;
using report::NodePtr;
using report::Value;

namespace {

// One data set "DS" with fields NUM (12.50), TXT ("abc  "), DAY (15/03/2024);
// the values ADEST (three texts), FLAG (true) and N (7).
class FixedScope final : public report::Scope {
public:
    // The parser asks this to tell a data set from an unknown one, and raises the "archivio
    // sconosciuto" error itself. Case is ignored.
    bool isDataSet(const QString& name) const override { return name.compare(QLatin1String("DS"), Qt::CaseInsensitive) == 0; }
    NodePtr field(const QString& dataSet, const QString& field) override {
        // Keys are in capitals because field() raises the requested name to capitals before the
        // search; DS."num" therefore finds NUM. The error below quotes the name as it was written.
        static const std::map<QString, Value> fields = {
            {QStringLiteral("NUM"), Value(*xbase::Decimal::parse("12.50"))},
            {QStringLiteral("TXT"), Value(QStringLiteral("abc  "))},
            {QStringLiteral("DAY"), Value(QDate(2024, 3, 15))},
        };
        auto it = fields.find(field.toUpper());
        if (it == fields.end()) throw ExprError(report::tx("expr.unknownField").arg(dataSet, field));
        return report::constant(it->second);
    }
    // Names are matched in capitals. An unknown one throws while the expression is being parsed,
    // as the scope is asked for a node and not for a value.
    NodePtr value(const QString& name) override {
        const QString n = name.toUpper();
        if (n == QLatin1String("ADEST"))
            return report::constant(Value(QVariantList{QStringLiteral("Bianchi S.p.A."), QStringLiteral("Uff. acquisti"),
                                                       QStringLiteral("Via Roma 45")}));
        if (n == QLatin1String("FLAG")) return report::constant(Value(true));
        if (n == QLatin1String("N")) return report::constant(Value(7LL));
        throw ExprError(report::tx("expr.unknownValue").arg(name));
    }
    // Totals need a report's bands, so here a template function of that kind is an error.
    NodePtr aggregate(report::Aggregate, NodePtr, const QString&) override {
        throw ExprError(QStringLiteral("no totals here"));
    }
    // Whichever special value is asked for is 1, which is why PAGE shows "1" in the cases.
    NodePtr special(report::Special) override { return report::constant(Value(1LL)); }
};

// Parses and evaluates in one step, so errors from either stage reach the caller as exceptions.
QString show(const QString& text) {
    FixedScope scope;
    return report::parseExpression(text, scope)->eval().display();
}

struct Case {
    const char* expr;
    const char* shown;
};

class Evaluates : public ::testing::TestWithParam<Case> {};

// Compares the displayed text and not the value, so decimals and padding count too. The expression
// is added to a failure to tell which case it was.
TEST_P(Evaluates, ToWhatAPrintShows) {
    const Case& c = GetParam();
    EXPECT_EQ(show(QString::fromUtf8(c.expr)), QString::fromUtf8(c.shown)) << c.expr;
}

// Some results worth tracing: 12.50 * 2 keeps two decimals and shows "25,00"; a division by zero
// gives 0; ROUND takes halves away from zero on both sides. STR writes a point where display and
// @E pictures write a comma. LEN counts the two trailing blanks of TXT that comparisons ignore. 15
// March 2024 less 15 days is 29 February, a leap day. ADEST[99] would be out of range, so IIF must
// leave that branch alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, Evaluates,
    ::testing::Values(
        // exact decimals: no binary error reaches a comparison
        Case{"0.3 - 0.1 = 0.2", "Si"}, Case{"0.1 + 0.2 == 0.3", "Si"}, Case{"DS.NUM * 2", "25,00"},
        Case{"<DS.\"NUM\"> + 1", "13,50"}, Case{"DS.\"num\" / 4", "3,125"}, Case{"10 / 0", "0"},
        Case{"-(2 - 5)", "3"}, Case{"ROUND(2.345, 2)", "2,35"}, Case{"ROUND(-2.345, 2)", "-2,35"},
        Case{"INT(7.9)", "7"}, Case{"ABS(-4)", "4"},
        // pictures
        Case{"FORMAT(1234567.891, \"@E 9,999,999.99\")", "1.234.567,89"},
        Case{"FORMAT(-5, \"@E 9,999.99\")", "   -5,00"}, Case{"FORMAT(DS.TXT, \"@!\")", "ABC  "},
        Case{"STR(3.14159, 8, 2)", "    3.14"},
        // texts: trailing blanks do not count in comparisons
        Case{"DS.TXT == \"abc\"", "Si"}, Case{"DS.TXT = \"abc\"", "Si"}, Case{"DS.TXT <> \"ab\"", "Si"},
        Case{"\"abd\" > DS.TXT", "Si"}, Case{"UPPER(TRIM(DS.TXT)) + \"|\"", "ABC|"},
        Case{"ALLTRIM(\"  x \") + LTRIM(\" y\")", "xy"}, Case{"SUBSTR(\"Velmaris\", 2, 3)", "elm"},
        Case{"LEFT(\"Velmaris\", 3) + RIGHT(\"Velmaris\", 2)", "Velis"}, Case{"LEN(DS.TXT)", "5"},
        Case{"VAL(\"1.234,5\") * 2", "2469,0"},
        // dates
        Case{"DS.DAY", "15/03/2024"}, Case{"DS.DAY + 20", "04/04/2024"}, Case{"DS.DAY - CTOD(\"01/03/2024\")", "14"},
        Case{"DTOC(DS.DAY - 15)", "29/02/2024"}, Case{"YEAR(DS.DAY) * 100 + MONTH(DS.DAY)", "202403"},
        Case{"EMPTY(CTOD(\"\"))", "Si"},
        // logic and the conditional; only the chosen branch is evaluated
        Case{".NOT. .F. .AND. 2 >= 2", "Si"}, Case{"NOT (1 = 1) OR 1 <> 1", "No"}, Case{"!FLAG", "No"},
        Case{"FLAG .AND. N # 7", "No"}, Case{"IIF(N > 5, \"molti\", \"pochi\")", "molti"},
        Case{"IIF(FLAG, 1, ADEST[99])", "1"}, Case{"MAX(N, 9) - MIN(N, 9)", "2"},
        // arrays of values
        Case{"ADEST[3]", "Via Roma 45"}, Case{"ADEST[N - 6] + \" - \" + ADEST[2]", "Bianchi S.p.A. - Uff. acquisti"},
        Case{"LEN(ADEST)", "3"}, Case{"PAGE", "1"}));

struct ErrorCase {
    const char* expr;
    const char* message;  // a part of the message
};

class Refuses : public ::testing::TestWithParam<ErrorCase> {};

// If no exception comes, FAIL reports what the expression gave. An exception of another type is
// not caught here and fails the test as well.
TEST_P(Refuses, WithAClearMessage) {
    const ErrorCase& c = GetParam();
    try {
        const QString shown = show(QString::fromUtf8(c.expr));
        FAIL() << c.expr << " gave " << shown.toStdString();
    } catch (const ExprError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
    }
}

// Mistakes of syntax, unknown names, wrong types and bad indexes share one exception type. ADEST
// has three elements and counts from 1, so 4 is the first index past its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refuses,
    ::testing::Values(ErrorCase{"1 +", "espressione incompleta"}, ErrorCase{"(1 + 2", "atteso \")\""},
                      ErrorCase{"FOO(1)", "funzione sconosciuta: FOO"},
                      ErrorCase{"Manca.CAMPO", "archivio sconosciuto: Manca"},
                      ErrorCase{"<Manca.\"CAMPO\">", "archivio sconosciuto: Manca"},
                      ErrorCase{"DS.NOPE", "campo sconosciuto: DS.NOPE"},
                      ErrorCase{"IGNOTO * 2", "valore sconosciuto: IGNOTO"},
                      ErrorCase{"IIF(1, 2)", "numero di argomenti errato per IIF"},
                      ErrorCase{"\"abc", "stringa non chiusa"}, ErrorCase{"1 2", "carattere inatteso \"2\""},
                      ErrorCase{"\"a\" + 1", "tipi non compatibili: testo + numerico"},
                      ErrorCase{"DS.DAY * 2", "tipi non compatibili: data * numerico"},
                      ErrorCase{"ADEST[4]", "indice 4 fuori dai limiti di ADEST (3 elementi)"},
                      ErrorCase{"N[1]", "N non è un array"}, ErrorCase{"IIF(N, 1, 2)", "atteso un valore logico"}));

TEST(TextExpressions, BracketsAreComputedAndDoubledOnesStayLiteral) {
    FixedScope scope;
    // A part carries either an expression, which is evaluated, or a literal, which is copied.
    auto text = [&](const QString& t) {
        QString out;
        for (const report::TextPart& p : report::parseText(t, scope)) out += p.expr ? p.expr->eval().display() : p.literal;
        return out;
    };
    // "[1 + 1]" becomes 2. "[[" yields one literal bracket, so "[[x]" stays "[x]". In the last
    // part the inner pair belongs to the index, and the second "]" closes the expression.
    EXPECT_EQ(text(QStringLiteral("Totale: [1 + 1] [[x] [ADEST[1]]")), QStringLiteral("Totale: 2 [x] Bianchi S.p.A."));
    // A bracket inside quotes is part of the string and does not end the expression.
    EXPECT_EQ(text(QStringLiteral("[\"]\"]")), QStringLiteral("]"));
    EXPECT_FALSE(report::hasExpressions(QStringLiteral("[[solo testo")));
    EXPECT_THROW(report::parseText(QStringLiteral("Totale [1 + 1"), scope), ExprError);
    try {
        // Parsing alone must throw, without an evaluation, and the message must name the bracketed
        // expression at fault.
        report::parseText(QStringLiteral("Q: [DS.NOPE]"), scope);
        FAIL();
    } catch (const ExprError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("[DS.NOPE]: campo sconosciuto: DS.NOPE"));
    }
}

}  // namespace
