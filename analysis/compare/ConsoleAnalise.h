#pragma once
// What the analysis program's command lines share: the start-up without a window, the table on the
// console and the file written whole or not at all.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

class AnaliseSessao;
class LojasAnalise;

// KORVA.XML from the folder, both connections, the statement catalogue and the store lists, in the
// window's order. Empty on success, else the message to print (the exit code is the caller's).
QString conectaAnaliseCli(const QString& pastaTrabalho, AnaliseSessao& sessao, LojasAnalise& lojas);

// Reads "<modo> --opcao valor ..." (the first item is the program itself): every option after the mode must
// be one of `opcoes` and carry a value (a following "--..." is the next option, not a value). An option of
// `repetiveis` may come more than once, its values joined by commas; any other, once. Fills `valores` by
// option name; false with the message otherwise.
bool leOpcoesComValor(const QStringList& argumentos, const QString& modo, const QStringList& opcoes,
                      QHash<QString, QString>* valores, QString* erro, const QStringList& repetiveis = {});

// The rows as columns as wide as their widest cell; `aDireita(coluna, colunas)` right-aligns numbers.
void imprimeTabelaConsole(const QList<QStringList>& tabela, QTextStream& saida,
                          const std::function<bool(int coluna, int colunas)>& aDireita);

// Writes a CSV file through a temporary one, so that a failure leaves the old file as it was. The text is
// UTF-8 after a byte-order mark, which spreadsheets take as the sign of UTF-8 (without it Excel reads the
// accents wrong). Empty on success, else the message to print.
QString gravaArquivoCsv(const QString& caminho, const QString& texto);
