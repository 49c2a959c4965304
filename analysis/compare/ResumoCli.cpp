/*
 * Reads the command line, picks the mode the program starts in, and runs the sales comparison on a
 * terminal instead of in a window. executaResumoCli passes the arguments through small readers
 * that fill an output parameter and report failure as text, connects a session, translates the
 * chosen stores, hands dates and stores to ResumoVendas and prints the rows that come back. Order
 * matters: syntax and dates are checked before a connection is opened, while store codes can only
 * be checked after it, against the connected store list. Its early exits go through one local
 * function that pairs the message with the exit code.
 */
#include "compare/ResumoCli.h"

#include "compare/AnaliseSessao.h"
#include "compare/ConsoleAnalise.h"
#include "compare/LojasAnalise.h"
#include "compare/ResumoVendas.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

namespace {

// Exit codes of executaResumoCli. usoQuentara states them to the user, so a change here needs the
// help text changed with it.
constexpr int kExecutou = 0;
constexpr int kArgumentos = 2;
constexpr int kConfiguracao = 3;
constexpr int kPesquisa = 4;

// The option values as typed. One left out is an empty text, which leData and leLojas answer with
// their own "not given" messages.
struct Argumentos {
    QString lojas, de, ate, csv;
    bool temLojas = false;
};

QString uso() {
    return QStringLiteral("Uso: Quentara --resumo --lojas 1,2 --de DD/MM/AAAA --ate DD/MM/AAAA [--csv ARQUIVO]\n"
                          "     (--lojas pode ser repetida: --lojas 1 --lojas 2)");
}

// Judges only which options were given; whether a date or store list makes sense is left to leData
// and leLojas. --lojas is named a second time, in the last list, because it may be repeated.
bool leArgumentos(const QStringList& argumentos, Argumentos& a, QString* erro) {
    QHash<QString, QString> valores;
    if (!leOpcoesComValor(
            argumentos, QStringLiteral("--resumo"),
            {QStringLiteral("--lojas"), QStringLiteral("--de"), QStringLiteral("--ate"), QStringLiteral("--csv")},
            &valores, erro, {QStringLiteral("--lojas")}))
        return false;
    a.temLojas = valores.contains(QStringLiteral("--lojas"));
    a.lojas = valores.value(QStringLiteral("--lojas"));
    a.de = valores.value(QStringLiteral("--de"));
    a.ate = valores.value(QStringLiteral("--ate"));
    a.csv = valores.value(QStringLiteral("--csv"));
    return true;
}

// `opcao` serves only the error text. Blank input has its own message, so a forgotten option is
// not reported as a badly written date.
bool leData(const QString& texto, const QString& opcao, QDate* data, QString* erro) {
    if (texto.trimmed().isEmpty()) {
        *erro = QStringLiteral("Data não informada!");
        return false;
    }
    *data = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    // Invalid both for another layout (2024-01-31) and for a day that does not exist (31/02/2024).
    if (!data->isValid()) {
        *erro = QStringLiteral("Data inválida em %1: \"%2\" (use DD/MM/AAAA).").arg(opcao, texto);
        return false;
    }
    return true;
}

// Appends the codes in the order typed, without repeats: "2,,1,2" gives 2 and 1, since empty parts
// are skipped. The first part that is not a positive whole number stops the reading, so `lojas`
// may then hold the codes before it.
bool leLojas(const QString& texto, QList<int>* lojas, QString* erro) {
    const QStringList partes = texto.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& parte : partes) {
        bool ok = false;
        const int codigo = parte.trimmed().toInt(&ok);
        if (!ok || codigo <= 0) {
            *erro = QStringLiteral("Loja inválida em --lojas: \"%1\".").arg(parte.trimmed());
            return false;
        }
        if (!lojas->contains(codigo))
            lojas->append(codigo);
    }
    // Reached with an empty list when --lojas is absent or holds nothing but commas.
    if (lojas->isEmpty()) {
        *erro = QStringLiteral("Nenhuma Loja Selecionada!");
        return false;
    }
    return true;
}

// Decimal comma and no thousands separator: 1234.5 becomes "1234,50".
QString valor(const QLocale& brasil, double v) {
    QString t = brasil.toString(v, 'f', 2);
    t.remove(brasil.groupSeparator());
    return t;
}

// The seven amounts must keep the order of the titles from "Mapa Tavarix" to "Diferença" in
// imprimeTabela; the total row uses the same cells.
QStringList celulas(const QLocale& brasil, const LinhaResumo& l) {
    return {valor(brasil, l.MAPA_GESTAO),      valor(brasil, l.MAPA_FRENTE),   valor(brasil, l.ITENS_GESTAO),
            valor(brasil, l.ITENS_FRENTE),     valor(brasil, l.FINANC_GESTAO), valor(brasil, l.FINANC_FRENTE),
            valor(brasil, differenceAmount(l))};
}

void imprimeTabela(const QList<LinhaResumo>& linhas, QTextStream& saida) {
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    const QStringList titulos{QStringLiteral("Data"),
                              QStringLiteral("Loja"),
                              QStringLiteral("PDV"),
                              QStringLiteral("Mapa Tavarix"),
                              QStringLiteral("Mapa Frente"),
                              QStringLiteral("Itens Tavarix"),
                              QStringLiteral("Itens Frente"),
                              QStringLiteral("Financeiro Tavarix"),
                              QStringLiteral("Financeiro Frente"),
                              QStringLiteral("Diferença"),
                              QString()};
    // The titles are the table's first row, so each row added below needs the same eleven cells:
    // three keys, seven amounts and the mark.
    QList<QStringList> tabela{titulos};
    for (const LinhaResumo& l : linhas) {
        // Both marks can stand on one row, as "DIFERENÇA - Somente no Tavarix"; with neither, the
        // cell is empty.
        QStringList marcas;
        if (l.DIFERENCA)
            marcas << QStringLiteral("DIFERENÇA");
        if (l.erpOnly)
            marcas << situacaoResumo(l);
        tabela << QStringList{l.DATA.toString(QStringLiteral("dd/MM/yyyy")), QString::number(l.LOJA),
                              QString::number(l.PDV)} +
                      celulas(brasil, l) + QStringList{marcas.join(QStringLiteral(" - "))};
    }
    // No total under an empty result. Its mark cell stays blank, because the marks belong to
    // single rows.
    if (!linhas.isEmpty())
        tabela << QStringList{QStringLiteral("Total"), QString(), QString()} + celulas(brasil, totaisResumo(linhas)) +
                      QStringList{QString()};
    // The date and the difference mark on the left, the numbers on the right.
    imprimeTabelaConsole(tabela, saida, [](int c, int colunas) { return c != 0 && c != colunas - 1; });
}

} // namespace

// The first match wins: help beats everything, and --resumo beats --monitor when both are given.
// `opcao` may be null and is written only for OpcaoInvalida.
ModoQuentara modoDaLinhaDeComando(const QStringList& argumentos, QString* opcao) {
    const QStringList resto = argumentos.mid(1);
    if (resto.contains(QStringLiteral("--help")) || resto.contains(QStringLiteral("-h")))
        return ModoQuentara::Ajuda;
    if (resto.contains(QStringLiteral("--resumo")))
        return ModoQuentara::Resumo; // its own reader judges the rest
    if (resto.contains(QStringLiteral("--monitor")))
        return ModoQuentara::Monitor; // so does the monitor's
    // Qt's own options ("-platform offscreen", "-style Fusion", ...) are Qt's business; some take a value.
    static const QStringList qtComValor{QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
                                        QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
                                        QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
                                        QStringLiteral("-qwindowtitle"),    QStringLiteral("-style"),
                                        QStringLiteral("-stylesheet"),      QStringLiteral("-session"),
                                        QStringLiteral("-display"),         QStringLiteral("-geometry"),
                                        QStringLiteral("-title"),           QStringLiteral("-name")};
    for (int i = 0; i < resto.size(); ++i) {
        const QString& a = resto.at(i);
        // A lone "-" is too short to be a Qt option and falls through to the invalid case, as do a
        // bare word and an unknown "--" option.
        if (a.size() > 1 && a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1String("--"))) {
            // Steps over the option's value, so that "Fusion" in "-style Fusion" is not taken as
            // an invalid option. The joined form "-style=Fusion" is not in the list and has no
            // separate value to skip.
            if (qtComValor.contains(a))
                ++i;
            continue;
        }
        if (opcao)
            *opcao = a;
        return ModoQuentara::OpcaoInvalida;
    }
    return ModoQuentara::Janela;
}

bool ehLinhaDeComandoResumo(const QStringList& argumentos) {
    return modoDaLinhaDeComando(argumentos) == ModoQuentara::Resumo;
}

QString usoQuentara() {
    return QStringLiteral("Uso: Quentara                      abre a janela (KORVA.XML da pasta atual)\n"
                          "     Quentara --resumo --lojas 1,2 --de DD/MM/AAAA --ate DD/MM/AAAA [--csv ARQUIVO]\n"
                          "                                   Resumo de Vendas sem janela: a tabela e o número de\n"
                          "                                   linhas com diferença; código 0 quando a comparação\n"
                          "                                   rodou, 2 argumentos inválidos, 3 configuração ou\n"
                          "                                   conexão, 4 falha na pesquisa\n"
                          "     Quentara --monitor [--csv ARQUIVO] [--atraso-max MINUTOS]\n"
                          "                                   Monitor de Integração sem janela; código 0 quando\n"
                          "                                   todas as lojas têm integrador ativo (veja o README)\n"
                          "     Quentara --help               esta ajuda\n");
}

int executaResumoCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros) {
    // Writes the message with exactly one line end added when it has none, and hands the code back
    // so that callers can return the call itself.
    auto falha = [&erros](QString texto, int codigo) {
        // The boxes' texts break lines with a carriage return, which a terminal takes as "back to column 0".
        texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (!texto.endsWith(QLatin1Char('\n')))
            texto += QLatin1Char('\n');
        erros << texto;
        erros.flush();
        return codigo;
    };

    Argumentos a;
    QString erro;
    if (!leArgumentos(argumentos, a, &erro))
        return falha(erro + QLatin1Char('\n') + uso(), kArgumentos);
    QDate inicio, fim;
    if (!leData(a.de, QStringLiteral("--de"), &inicio, &erro) || !leData(a.ate, QStringLiteral("--ate"), &fim, &erro))
        return falha(erro, kArgumentos);
    // Equal dates are allowed and mean a period of one day.
    if (inicio > fim)
        return falha(QStringLiteral("A data inicial (%1) é posterior à data final (%2).").arg(a.de, a.ate),
                     kArgumentos);
    QList<int> pedidas;
    if (!leLojas(a.lojas, &pedidas, &erro))
        return falha(erro, kArgumentos);

    QElapsedTimer relogio;
    relogio.start();
    AnaliseSessao sessao(QStringLiteral("quentara_cli"));
    LojasAnalise lojas(sessao);
    // An empty text means connected. What conectaAnaliseCli reports otherwise ends the run with
    // the configuration code, before any store is looked up.
    if (const QString msg = conectaAnaliseCli(QDir::currentPath(), sessao, lojas); !msg.isEmpty())
        return falha(msg, kConfiguracao);
    const qint64 inicioMs = relogio.restart();

    // Only the stores a screen would offer can be chosen, and they are taken in the list's order.
    const QList<int> oferecidas = lojas.lojasOferecidas();
    // One unknown code refuses the whole request instead of comparing the remaining stores, so a
    // typing error cannot pass as a complete result.
    QStringList desconhecidas;
    for (int codigo : std::as_const(pedidas))
        if (!oferecidas.contains(codigo))
            desconhecidas << QString::number(codigo);
    if (!desconhecidas.isEmpty()) {
        QStringList disponiveis;
        for (int codigo : oferecidas)
            disponiveis << QString::number(codigo);
        return falha(QStringLiteral("Loja(s) não encontrada(s): %1. Lojas disponíveis: %2.")
                         .arg(desconhecidas.join(QStringLiteral(", ")), disponiveis.join(QStringLiteral(", "))),
                     kArgumentos);
    }
    // Walking the offered list, not the typed one, sets the order: --lojas 3,1 with stores 1, 2
    // and 3 on offer gives 1, 3.
    QList<int> marcadas;
    for (int codigo : oferecidas)
        if (pedidas.contains(codigo))
            marcadas << codigo;
    QString vLojas, vLojasFrente;
    QList<int> lojasFrente;
    // Turns the chosen ERP codes into point-of-sale store numbers, which is what
    // ResumoVendas::pesquisa expects in lojasFrente.
    lojas.carregaVariaveisLoja(marcadas, vLojas, vLojasFrente, lojasFrente);

    // Each restart returns the time since the one before, so this covers checking and translating
    // the stores, and the clock now runs for the search alone.
    const qint64 lojasMs = relogio.restart();
    QList<LinhaResumo> linhas;
    ResumoVendas resumo(sessao, lojas);
    if (const QString msg = resumo.pesquisa(inicio, fim, lojasFrente, linhas); !msg.isEmpty())
        return falha(QStringLiteral("Erro na pesquisa dos registros. Erro: ") + msg, kPesquisa);

    // For measurements (bench/run.sh): where the time went, on the error stream so the table stays clean.
    if (qEnvironmentVariableIsSet("VARNO_RESUMO_TEMPOS")) {
        const TemposResumo& t = resumo.tempos();
        erros << QStringLiteral("timings ms: start-up=%1 stores=%2 list=%3 prepare=%4 erp=%5 pos=%6 search=%7 "
                                "store-days=%8\n")
                     .arg(inicioMs)
                     .arg(lojasMs)
                     .arg(t.listaMs)
                     .arg(t.preparoMs)
                     .arg(t.gestaoMs)
                     .arg(t.frenteMs)
                     .arg(relogio.elapsed())
                     .arg(resumo.execucoesErp());
        erros.flush();
    }
    imprimeTabela(linhas, saida);
    // Counts single rows and not the total, where differences of opposite sign can cancel out.
    const auto comDiferenca =
        std::count_if(linhas.cbegin(), linhas.cend(), [](const LinhaResumo& l) { return l.DIFERENCA; });
    saida << QStringLiteral("Linhas com diferença: %1").arg(comDiferenca) << '\n';
    saida.flush();

    // Written last, so the table is already on the output when the file cannot be written; that
    // failure shares the code of a failed search.
    if (!a.csv.isEmpty())
        if (const QString msg = gravaArquivoCsv(a.csv, resumoCsv(linhas)); !msg.isEmpty())
            return falha(msg, kPesquisa);
    return kExecutou;
}
