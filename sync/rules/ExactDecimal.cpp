/*
 * Converts between decimal text and scaled whole numbers without going through floating point,
 * unless the caller allows that for texts the pattern rejects. Both directions clamp the scale to
 * 0 to 4 places, which also keeps the pattern table's index in range.
 */
#include "rules/ExactDecimal.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace ExactDecimal {

namespace {

constexpr int kMaxCasas = 4;

qint64 escala(int casas) {
    qint64 e = 1;
    for (int i = 0; i < casas; ++i)
        e *= 10;
    return e;
}

// "^([+-]?)(\d{0,n})(?:\.(\d*))?$" for the integer digits of each scale, built once.
const QRegularExpression& padrao(int casas) {
    static const std::array<QRegularExpression, kMaxCasas + 1> padroes = [] {
        std::array<QRegularExpression, kMaxCasas + 1> p;
        for (int c = 0; c <= kMaxCasas; ++c)
            p[c] = QRegularExpression(QStringLiteral("^([+-]?)(\\d{0,%1})(?:\\.(\\d*))?$").arg(digitosInteiros(c)));
        return p;
    }();
    return padroes[std::clamp(casas, 0, kMaxCasas)];
}

} // namespace

std::optional<qint64> ler(const QVariant& valor, int casas, SeNaoDecimal seNao) {
    casas = std::clamp(casas, 0, kMaxCasas);
    const QString text = valor.isNull() ? QString() : valor.toString().trimmed();
    if (text.isEmpty())
        return 0;
    const qint64 e = escala(casas);
    const QRegularExpressionMatch m = padrao(casas).match(text);
    // The pattern also matches a lone sign or point, so at least one digit is required.
    if (m.hasMatch() && m.capturedLength(2) + m.capturedLength(3) > 0) {
        const QString frac = m.captured(3);
        // At most 14 digits times 10000 stays below 10^18, within a qint64.
        qint64 result = m.captured(2).toLongLong() * e;
        // Short fractions are padded to the scale: "1.5" at two places is 100 + 50 = 150.
        if (casas > 0)
            result += (frac.left(casas) + QString(casas - std::min<qsizetype>(casas, frac.size()), QLatin1Char('0')))
                          .toLongLong();
        // Rounding precedes the sign, so halves go away from zero: "-1.005" in cents is -101.
        if (frac.size() > casas && frac.at(casas) >= QLatin1Char('5'))
            ++result;
        return m.captured(1) == QLatin1String("-") ? -result : result;
    }
    if (seNao == SeNaoDecimal::Recusa)
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    // The limit also keeps llround's argument within range.
    if (!ok || !std::isfinite(d) || std::fabs(d) > std::pow(10.0, digitosInteiros(casas)))
        return std::nullopt;
    return std::llround(d * double(e));
}

QString texto(qint64 valor, int casas) {
    casas = std::clamp(casas, 0, kMaxCasas);
    const qint64 e = escala(casas);
    const qint64 abs = valor < 0 ? -valor : valor;
    // The sign is written separately because -50 cents has integer part 0 and would lose it; the
    // result is "-0.50".
    QString t = (valor < 0 ? QStringLiteral("-") : QString()) + QString::number(abs / e);
    if (casas > 0)
        t += QLatin1Char('.') + QStringLiteral("%1").arg(abs % e, casas, 10, QLatin1Char('0'));
    return t;
}

} // namespace ExactDecimal
