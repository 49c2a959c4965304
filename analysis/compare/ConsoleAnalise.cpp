/*
 * Gives the analysis command lines their shared steps: connecting without a window, reading
 * options, printing a table and writing a CSV file. A command first reads its options, then
 * connects, and finally sends its result to the console or to a file. Nothing here prints an error
 * or ends the program: the functions hand back a message text, and the caller decides what to do
 * with it.
 */
#include "compare/ConsoleAnalise.h"

#include "compare/AnaliseKorva.h"
#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "config/KorvaConfig.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

// The steps depend on each other and stop at the first message: the connections need the
// configuration, and the store lists are loaded after the connections and the catalogue are ready.
QString conectaAnaliseCli(const QString& pastaTrabalho, AnaliseSessao& sessao, LojasAnalise& lojas) {
    KorvaAnalise korva;
    if (const QString msg = PR_CarregaKorva(pastaTrabalho, korva); !msg.isEmpty()) {
        // On a console nobody sees which folder the program was started in: name the one searched.
        if (msg == KorvaConfig::msgNaoEncontrado())
            return QStringLiteral("%1 na pasta %2 (o arquivo é procurado na pasta de trabalho)")
                .arg(msg, QDir::toNativeSeparators(QDir(pastaTrabalho).absolutePath()));
        return msg;
    }
    if (const QString msg = sessao.PR_ConectaBancos(korva); !msg.isEmpty())
        return msg;
    if (const QString msg = sessao.PR_MontaQuerys(korva); !msg.isEmpty())
        return msg;
    if (const QString msg = lojas.abre(); !msg.isEmpty())
        return QStringLiteral("Erro Carregar Lojas : ") + msg;
    // Loading without an error but without stores is also a failure here.
    if (lojas.frente().isEmpty())
        return QStringLiteral("Nenhuma Loja Encontrada !");
    return {};
}

bool leOpcoesComValor(const QStringList& argumentos, const QString& modo, const QStringList& opcoes,
                      QHash<QString, QString>* valores, QString* erro, const QStringList& repetiveis) {
    // `valores` should come in empty, because an option already in it counts as given before.
    for (int i = 1; i < argumentos.size(); ++i) {
        const QString op = argumentos.at(i);
        if (op == modo)
            continue;
        if (!opcoes.contains(op)) {
            *erro = QStringLiteral("Opção desconhecida: %1").arg(op);
            return false;
        }
        // For "--loja --pdv 3" the missing value of --loja is reported, and --pdv is not swallowed
        // as its value.
        if (i + 1 >= argumentos.size() || argumentos.at(i + 1).startsWith(QLatin1String("--"))) {
            *erro = QStringLiteral("Falta o valor de %1.").arg(op);
            return false;
        }
        const QString valor = argumentos.at(++i);
        // A repeatable option given as "--loja 1 --loja 2" ends up as "1,2".
        if (!valores->contains(op)) {
            valores->insert(op, valor);
        } else if (repetiveis.contains(op)) {
            (*valores)[op] += QLatin1Char(',') + valor;
        } else {
            *erro = QStringLiteral("A opção %1 foi informada mais de uma vez.").arg(op);
            return false;
        }
    }
    return true;
}

void imprimeTabelaConsole(const QList<QStringList>& tabela, QTextStream& saida,
                          const std::function<bool(int coluna, int colunas)>& aDireita) {
    QList<qsizetype> largura;
    for (const QStringList& linha : tabela)
        for (int c = 0; c < linha.size(); ++c) {
            // Rows may differ in length; the column index grows by one, so a single append is
            // enough.
            if (largura.size() <= c)
                largura.append(0);
            largura[c] = std::max(largura[c], linha[c].size());
        }
    for (const QStringList& linha : tabela) {
        QStringList celulas;
        for (int c = 0; c < linha.size(); ++c)
            celulas << (aDireita(c, int(linha.size())) ? linha[c].rightJustified(largura[c])
                                                       : linha[c].leftJustified(largura[c]));
        saida << celulas.join(QStringLiteral("  ")).trimmed() << '\n';
    }
}

QString gravaArquivoCsv(const QString& caminho, const QString& texto) {
    QSaveFile arquivo(caminho);
    const QByteArray conteudo = QByteArrayLiteral("\xEF\xBB\xBF") + texto.toUtf8();
    // The target file is replaced by commit alone; if opening, writing or committing fails, the
    // temporary file is dropped. A short write counts as a failure too.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString());
    return {};
}
