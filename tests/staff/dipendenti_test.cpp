#include "staff/dipendenti.h"

#include <gtest/gtest.h>

namespace {

struct FolderCase {
    const char* cognome;
    const char* nome;
    const char* cartella;  // nullptr: refused
};

TEST(NomeCartella, SurnameAndNameJoinedAndMadeSafe) {
    const FolderCase cases[] = {
        {"ROSSI", "MARIO", "ROSSIMARIO"},
        {"  ROSSI ", " MARIO  ", "ROSSIMARIO"},
        {"DE LUCA", "ANNA", "DE LUCAANNA"},
        {"../..", "X", ".._..X"},
        {"A/B", "C\\D", "A_BC_D"},
        {"R:O*S?S", "I<>|\"", "R_O_S_SI____"},
        {".", "", nullptr},
        {".", ".", nullptr},
        {"", "..", nullptr},
        {"", "", nullptr},
    };
    for (const FolderCase& c : cases) {
        const auto got = staff::NomeCartella(QString::fromUtf8(c.cognome), QString::fromUtf8(c.nome));
        if (!c.cartella) {
            EXPECT_FALSE(got.has_value()) << c.cognome << "|" << c.nome;
        } else {
            ASSERT_TRUE(got.has_value()) << c.cognome << "|" << c.nome;
            EXPECT_EQ(got->toStdString(), c.cartella);
        }
    }
}

TEST(CodiceDipendente, FirstThreeOfSurnameAndName) {
    EXPECT_EQ(staff::CodiceDipendente(QStringLiteral("ROSSI "), QStringLiteral(" MARIO")), QStringLiteral("ROSMAR"));
    EXPECT_EQ(staff::CodiceDipendente(QStringLiteral("LIU"), QStringLiteral("WEI")), QStringLiteral("LIUWEI"));
}

}  // namespace
