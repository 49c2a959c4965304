#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// Amounts are carried as whole numbers of a fixed fraction (cents, ten-thousandths), read from the exact
// decimal text the point of sale returns and bound as decimal text again, so that no binary fraction ever
// reaches a posted value.
namespace ExactDecimal {

// What a text gets that is not a plain decimal ("1e3", "1,5"): each caller says which.
enum class SeNaoDecimal {
    Recusa,       // no value
    LeComoDouble, // read as a floating-point number, rounded to the scale
};

// The largest number of integer digits a value of `casas` places may have: beyond it the scaled value
// would not fit the columns (15 for cents, 14 for ten-thousandths).
constexpr int digitosInteiros(int casas) {
    return casas <= 2 ? 15 : 14;
}

// valor in units of 10^-casas (casas 0 to 4): a null or blank value is 0; places past `casas` are
// rounded half up on the first of them. A text that is not a plain decimal of at most
// digitosInteiros(casas) integer digits gets what seNao says, a floating-point number then refused beyond
// 10^digitosInteiros(casas). No value for what cannot be read.
std::optional<qint64> ler(const QVariant& valor, int casas, SeNaoDecimal seNao);

// The decimal text of a scaled value, with exactly `casas` places ("-42.50" for -4250 cents).
QString texto(qint64 valor, int casas);

} // namespace ExactDecimal
