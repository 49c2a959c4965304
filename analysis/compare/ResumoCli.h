#pragma once
// Quentara --resumo --lojas 1,2 --de DD/MM/AAAA --ate DD/MM/AAAA [--csv ARQUIVO]
#include <QStringList>
#include <QTextStream>

// What the command line asks for. `argumentos` is the whole command line, the program itself first.
enum class ModoQuentara {
    Janela,        // no options of ours (Qt's own single-dash options are left to Qt)
    Resumo,        // --resumo ...
    Monitor,       // --monitor ...
    Ajuda,         // --help or -h
    OpcaoInvalida, // anything else; *opcao names it
};
ModoQuentara modoDaLinhaDeComando(const QStringList& argumentos, QString* opcao = nullptr);
bool ehLinhaDeComandoResumo(const QStringList& argumentos);
// Every way to start the program, for --help and for a wrong option.
QString usoQuentara();
// Runs the comparison without a window: KORVA.XML from the working folder, prints the table and the
// number of rows with a difference. Exit code 0 when it ran (with or without differences), 2 on bad
// arguments, 3 on a configuration or connection error, 4 when the search itself failed.
int executaResumoCli(const QStringList& argumentos, QTextStream& saida, QTextStream& erros);
