/*
 * Turns the argument list into option fields and stops at the first argument it cannot accept,
 * with a Portuguese message for the user. The loop handles plain flags first, then options that
 * take a value; the checks that need several options wait until the loop ends, since options may
 * come in any order. Fields that are not mentioned keep their defaults from the class. A failed
 * parse leaves the fields read so far already changed, so the object should be used only when
 * parse() returns true.
 */
#include "SalesGenOptions.h"

#include "Catalogue.h"

namespace {

// Accepts a whole number within lo and hi, both included. The target is written only on success,
// so a refused text such as "12a" or "0" for a range from 1 leaves the old value there.
bool number(const QString& text, qint64 lo, qint64 hi, qint64* out) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < lo || n > hi)
        return false;
    *out = n;
    return true;
}

} // namespace

// The limits and defaults in this text are written by hand. A change to the table in parse() or to
// a default in the class has to be repeated here.
QString SalesGenOptions::usage() {
    return QStringLiteral(
        "Uso: salesgen --korva ARQUIVO [opções]\n"
        "Gera vendas de demonstração na frente de caixa e o cadastro correspondente no ERP,\n"
        "com os bancos de dados indicados no KORVA.XML.\n"
        "\n"
        "  --korva ARQUIVO     caminho do KORVA.XML (obrigatório)\n"
        "  --seed N            semente das vendas (padrão 1); a mesma semente gera as mesmas linhas\n"
        "  --stores N          número de lojas, de 1 a 99 (padrão 2)\n"
        "  --first-store N     número da primeira loja gerada (padrão 1); a última não passa de 99\n"
        "  --pdvs N            PDVs por loja, de 1 a 99 (padrão 3)\n"
        "  --days N            dias de movimento, terminando em --date, de 1 a 366 (padrão 1)\n"
        "  --coupons N         cupons fiscais por PDV e dia, de 1 a 100000 (padrão 40)\n"
        "  --items N           itens por venda, de 1 a 500 (padrão: sorteado, quase sempre 1 a 8)\n"
        "  --payments N        linhas de pagamento por venda, de 1 a 4 (padrão: sorteado, 1 ou 2)\n"
        "  --date DD/MM/AAAA   último dia gerado (padrão: hoje)\n"
        "  --profile complete  todos os caminhos de lançamento: formas sintéticas, tesouraria\n"
        "                      conferida, cheques de emitentes desconhecidos, convênios de cada\n"
        "                      condição, vales com troco, sangrias de cheques, cancelamentos com\n"
        "                      CF-e e registros que ficam aguardando (data zerada, PDV sem cadastro)\n"
        "  --confer-treasury LOJA,PDV,DD/MM/AAAA\n"
        "                      apenas marca no ERP a tesouraria desse PDV e dia como conferida\n"
        "  --only-pos          grava apenas na frente de caixa\n"
        "  --only-erp          grava apenas o cadastro do ERP\n"
        "  --reset             apaga antes todo o movimento da frente de caixa e as integrações\n"
        "                      já feitas no ERP para as lojas geradas\n"
        "  --help              mostra esta ajuda\n");
}

bool SalesGenOptions::parse(const QStringList& arguments, const QDate& today, QString* error) {
    // Set before the loop so that a later --date replaces it; firstDay() counts back from this
    // value.
    date = today;
    // Always returns false, so a check can store its message and leave parse() in one statement. A
    // null error pointer just drops the message.
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // Starts at 1 because the first argument is the program's own name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        // Help does not end the loop, so an invalid option after it still makes parse() fail.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (arg == QLatin1String("--only-pos")) {
            onlyPos = true;
            continue;
        }
        if (arg == QLatin1String("--only-erp")) {
            onlyErp = true;
            continue;
        }
        if (arg == QLatin1String("--reset")) {
            reset = true;
            continue;
        }
        // An option must be listed here to have its value read, and also needs a branch or a table
        // row below; with neither, its value would be swallowed without effect.
        static const QStringList withValue = {"--korva", "--seed",     "--stores",  "--first-store",
                                              "--pdvs",  "--days",     "--coupons", "--date",
                                              "--items", "--payments", "--profile", "--confer-treasury"};
        if (!withValue.contains(arg))
            return fail(QStringLiteral("Opção desconhecida: %1").arg(arg));
        if (i + 1 >= arguments.size())
            return fail(QStringLiteral("Falta o valor da opção %1.").arg(arg));
        // Moves i past the value, so the next turn of the loop does not take it for an option.
        const QString value = arguments.at(++i);
        qint64 n = 0;
        if (arg == QLatin1String("--korva")) {
            korvaPath = value;
        } else if (arg == QLatin1String("--seed")) {
            bool ok = false;
            seed = value.toULongLong(&ok);
            if (!ok)
                return fail(
                    QStringLiteral("Semente inválida: \"%1\" (esperado um número inteiro não negativo).").arg(value));
        } else if (arg == QLatin1String("--profile")) {
            if (value != QLatin1String("complete"))
                return fail(QStringLiteral("Perfil desconhecido: \"%1\" (esperado complete).").arg(value));
            complete = true;
        } else if (arg == QLatin1String("--confer-treasury")) {
            const QStringList parts = value.split(QLatin1Char(','));
            qint64 store = 0, pdv = 0;
            // The date is read only when there are three parts, and the size test comes first in
            // the condition below, so at() is never called out of range. "2,3,05/01/2024" gives
            // store 2, PDV 3 and 5 January 2024.
            if (parts.size() == 3)
                conferDay = QDate::fromString(parts.at(2).trimmed(), QStringLiteral("dd/MM/yyyy"));
            if (parts.size() != 3 || !number(parts.at(0).trimmed(), 1, Catalogue::kMaxStores, &store) ||
                !number(parts.at(1).trimmed(), 1, 99, &pdv) || !conferDay.isValid())
                return fail(QStringLiteral("Tesouraria inválida: \"%1\" (esperado LOJA,PDV,DD/MM/AAAA).").arg(value));
            // The range check guarantees at least 1 here, which is what makes confersOnly() true.
            conferStore = int(store);
            conferPdv = int(pdv);
        } else if (arg == QLatin1String("--date")) {
            date = QDate::fromString(value, QStringLiteral("dd/MM/yyyy"));
            if (!date.isValid())
                return fail(QStringLiteral("Data inválida: \"%1\" (esperado DD/MM/AAAA).").arg(value));
        } else {
            struct Limit {
                const char* name;
                int* target;
                qint64 hi;
            };
            // These options share the lower limit 1. For --items and --payments this keeps 0 out
            // of the user's reach, as 0 is the default that means a drawn number.
            const Limit limits[] = {{"--stores", &stores, Catalogue::kMaxStores},
                                    {"--first-store", &firstStore, Catalogue::kMaxStores},
                                    {"--pdvs", &pdvs, 99},
                                    {"--days", &days, 366},
                                    {"--coupons", &coupons, 100000},
                                    {"--items", &items, 500},
                                    {"--payments", &payments, 4}};
            for (const Limit& l : limits) {
                if (arg != QLatin1String(l.name))
                    continue;
                if (!number(value, 1, l.hi, &n))
                    return fail(QStringLiteral("Valor inválido para %1: \"%2\" (esperado um número de 1 a %3).")
                                    .arg(arg, value)
                                    .arg(l.hi));
                *l.target = int(n);
            }
        }
    }
    // Returns before the remaining checks, so --help works without --korva.
    if (help)
        return true;
    if (korvaPath.isEmpty())
        return fail(QStringLiteral("Informe o KORVA.XML com --korva."));
    // The last store is firstStore + stores - 1: with the limit of 99 given in the help, 5 stores
    // from 95 end at 99 and pass, while 5 from 96 end at 100 and are refused.
    if (firstStore + stores - 1 > Catalogue::kMaxStores)
        return fail(QStringLiteral("As lojas geradas vão até a %1: o número máximo de loja é %2.")
                        .arg(firstStore + stores - 1)
                        .arg(Catalogue::kMaxStores));
    // Each option skips the other database, so the two together would leave nothing to write.
    if (onlyPos && onlyErp)
        return fail(QStringLiteral("As opções --only-pos e --only-erp não podem ser usadas juntas."));
    return true;
}
