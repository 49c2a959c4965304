#pragma once
// Quentara --monitor [--csv ARQUIVO] [--atraso-max MINUTOS]
#include <QDateTime>
#include <QStringList>
#include <QTextStream>

// `argumentos` is the whole command line, the program itself first.
bool ehLinhaDeComandoMonitor(const QStringList& argumentos);

// The integration monitor without a window, for a chain's own monitoring: KORVA.XML (and the optional
// MonitorIntegracao.ini) from `pastaTrabalho`, one line per store on `saida`.
// Exit codes:
//   0  every store of the list has a live integrator (and, with --atraso-max, nothing pending older)
//   1  some store has a stale, invalid or missing integrator, or, with --atraso-max, an item pending for
//      longer than that many minutes or a point of sale whose pending list could not be read
//   2  bad arguments
//   3  configuration or connection error (KORVA.XML, connections, store list)
//   4  the ERP's instance or occurrence table could not be read, or the CSV file not written
int executaMonitorCli(const QStringList& argumentos, const QString& pastaTrabalho, const QDateTime& agora,
                      QTextStream& saida, QTextStream& erros);
