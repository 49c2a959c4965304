#pragma once
// Quentara --resumo --lojas 1,2 --de DD/MM/AAAA --ate DD/MM/AAAA [--csv ARQUIVO]
#include <QStringList>
#include <QTextStream>

// `argumentos` is the whole command line, the program itself first.
bool ehLinhaDeComandoResumo(const QStringList& argumentos);
// Runs the comparison without a window: KORVA.XML from the working folder, prints the table and the
// number of rows with a difference. Exit code 0 when it ran (with or without differences), 2 on bad
// arguments, 3 on a configuration or connection error, 4 when the search itself failed.
int executaResumoCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
