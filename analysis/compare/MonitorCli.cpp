/*
 * Runs the integration monitor as a console command: it parses the options, connects, has
 * MonitorIntegracao build one row per store and prints the rows as a table, followed by alert
 * lines and a total. Table, alerts and CSV file all come from that same list of rows. Failures
 * write their text to the error stream and end the run with their own exit code.
 */
#include "compare/MonitorCli.h"

#include "compare/AnaliseSessao.h"
#include "compare/ConsoleAnalise.h"
#include "compare/LojasAnalise.h"
#include "compare/MonitorIntegracao.h"

namespace {

constexpr int kTudoCerto = 0;
constexpr int kAlerta = 1;
constexpr int kArgumentos = 2;
constexpr int kConfiguracao = 3;
constexpr int kLeitura = 4;

struct Argumentos {
    QString csv;
    int atrasoMax = -1; // minutes; -1 when not asked
};

QString uso() {
    return QStringLiteral("Uso: Quentara --monitor [--csv ARQUIVO] [--atraso-max MINUTOS]");
}

// Without --atraso-max the limit stays at -1, which switches the pending check off; 0 is a real
// limit. Text that is empty, not a number or too large for an int fails in toInt and is refused
// like a negative value.
bool leArgumentos(const QStringList& argumentos, Argumentos& a, QString* erro) {
    QHash<QString, QString> valores;
    if (!leOpcoesComValor(argumentos, QStringLiteral("--monitor"),
                          {QStringLiteral("--csv"), QStringLiteral("--atraso-max")}, &valores, erro))
        return false;
    a.csv = valores.value(QStringLiteral("--csv"));
    if (!valores.contains(QStringLiteral("--atraso-max")))
        return true;
    const QString valor = valores.value(QStringLiteral("--atraso-max"));
    bool ok = false;
    a.atrasoMax = valor.trimmed().toInt(&ok);
    if (!ok || a.atrasoMax < 0) {
        *erro = QStringLiteral("Valor inválido em --atraso-max: \"%1\" (minutos, 0 ou mais).").arg(valor);
        return false;
    }
    return true;
}

// Columns are picked by their position in titulos(), so a column added or moved there must be
// followed here. Positions 6 (Usuário) and 8 (Pasta) are the ones left out.
void imprimeTabela(const QList<LinhaMonitor>& linhas, QTextStream& saida) {
    // The folder is long and says little on a console; the CSV file keeps it.
    const QList<int> colunas{0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15};
    const QStringList titulos = MonitorIntegracao::titulos();
    QList<QStringList> tabela;
    auto escolhe = [&colunas](const QStringList& celulas) {
        QStringList saida;
        // value() gives an empty cell for a position the row lacks, where operator[] would assert
        // or read out of bounds.
        for (int c : colunas)
            saida << celulas.value(c);
        return saida;
    };
    tabela << escolhe(titulos);
    for (const LinhaMonitor& l : linhas)
        tabela << escolhe(MonitorIntegracao::textos(l));
    imprimeTabelaConsole(tabela, saida, [](int, int) { return false; });
}

} // namespace

// The program's own path is skipped, so only a real argument can select this mode.
bool ehLinhaDeComandoMonitor(const QStringList& argumentos) {
    return argumentos.mid(1).contains(QStringLiteral("--monitor"));
}

int executaMonitorCli(const QStringList& argumentos, const QString& pastaTrabalho, const QDateTime& agora,
                      QTextStream& saida, QTextStream& erros) {
    auto falha = [&erros](const QString& texto, int codigo) {
        erros << texto << '\n';
        erros.flush();
        return codigo;
    };

    Argumentos a;
    QString erro;
    if (!leArgumentos(argumentos, a, &erro))
        return falha(erro + QLatin1Char('\n') + uso(), kArgumentos);

    AnaliseSessao sessao(QStringLiteral("quentara_monitor_cli"));
    LojasAnalise lojas(sessao);
    if (const QString msg = conectaAnaliseCli(pastaTrabalho, sessao, lojas); !msg.isEmpty())
        return falha(msg, kConfiguracao);
    // With no stores the run would otherwise find no alerts and end with 0, which reads as all
    // well.
    if (lojas.lojasOferecidas().isEmpty())
        return falha(QStringLiteral("Nenhuma Loja Encontrada !"), kConfiguracao);

    MonitorIntegracao monitor(sessao, lojas, pastaTrabalho);
    QList<LinhaMonitor> linhas;
    // The error is held back until the end, so that rows already built are still printed and
    // exported.
    const QString erroLeitura = monitor.pesquisa(agora, linhas);
    imprimeTabela(linhas, saida);

    int alertas = 0;
    for (const LinhaMonitor& l : std::as_const(linhas)) {
        QStringList motivos;
        if (!l.integradorAtivo())
            motivos << MonitorIntegracao::descricaoEstado(l.estado);
        // pendenteAtrasado() is also true for a list that was not read, hence the second choice
        // between the two texts.
        if (a.atrasoMax >= 0 && l.pendenteAtrasado(a.atrasoMax, agora))
            motivos << (l.pendencias == EstadoPendencias::Lidas
                            ? QStringLiteral("pendente desde %1")
                                  .arg(l.maisAntigoPendente.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
                            : QStringLiteral("pendências não lidas (%1)")
                                  .arg(l.erroFrente.isEmpty() ? QStringLiteral("frente de caixa sem as tabelas do "
                                                                               "integrador")
                                                              : l.erroFrente));
        // A store counts once even with two reasons, for example a stopped integrator and an old
        // pending item, which share one line.
        if (!motivos.isEmpty()) {
            ++alertas;
            saida << QStringLiteral("ALERTA loja %1: %2").arg(l.codLoja).arg(motivos.join(QStringLiteral("; ")))
                  << '\n';
        }
    }
    saida << QStringLiteral("Lojas com alerta: %1 de %2").arg(alertas).arg(linhas.size()) << '\n';
    saida.flush();

    // The CSV file is written even after a reading error; if both fail, only the CSV message is
    // reported.
    if (!a.csv.isEmpty())
        if (const QString msg = gravaArquivoCsv(a.csv, MonitorIntegracao::csv(linhas)); !msg.isEmpty())
            return falha(msg, kLeitura);
    // A failed reading outranks alerts: the rows may be incomplete, so 1 or 0 would say too much.
    if (!erroLeitura.isEmpty())
        return falha(erroLeitura, kLeitura);
    return alertas > 0 ? kAlerta : kTudoCerto;
}
