/*
 * Recognises --resumo anywhere among the arguments; running it returns 4.
 */
#include "ResumoCli.h"

bool ehLinhaDeComandoResumo(const QStringList& argumentos) { return argumentos.contains(QStringLiteral("--resumo")); }

int executaResumoCli(const QStringList&, QTextStream&, QTextStream& erros)
{
    erros << "não implementado\n";
    return 4;
}
