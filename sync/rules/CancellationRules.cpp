/*
 * Converts the texts behind a cancellation into storable values, with no state kept; the two
 * number readers return an empty optional for unreadable text.
 */
#include "rules/CancellationRules.h"

#include "util/xProcs.h"

namespace CancellationRules {

QString digitosDaChave(const QString& chave) {
    const QString digitos = xProcs::SoNumero(chave);
    // A null QString would bind as a database NULL, so it becomes a non-null empty one.
    return digitos.isNull() ? QStringLiteral("") : digitos;
}

std::optional<qint64> numeroDoCfe(const QString& numero) {
    const QString texto = numero.trimmed();
    if (texto.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = texto.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<int> pdvDigitado(const QString& pdv) {
    bool ok = false;
    const int n = pdv.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace CancellationRules
