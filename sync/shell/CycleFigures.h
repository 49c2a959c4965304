#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

// What the runs of the cycle did, for the window: the last run's figures (rows read, coupons posted, rows
// left pending, rows waiting and coupons failed, each with its reason) and the totals since the program
// started, in the words of the headless runner's summary line.
class CycleFigures {
public:
    explicit CycleFigures(const QDateTime& inicio = QDateTime::currentDateTime()) : m_inicio(inicio) {}

    // A run ended (SyncEngine::cicloConcluido). `esperando` and `falhados` are "record: reason" lines; a
    // list of `kPaginaPendentes` rows or more may leave more behind than the run read.
    void cicloConcluido(int pendentesLidos, const QStringList& esperando, const QStringList& falhados, int lancados,
                        const QTime& hora);

    bool houveCiclo() const { return m_ciclos > 0; }
    // "Último ciclo às 14:02:05: 29 pendência(s) lida(s), 27 lançado(s), 2 pendente(s), 1 em espera, 1 com falha"
    QString linhaUltimoCiclo() const;
    // "Desde o início (08:00:01): 340 lançado(s) em 52 ciclo(s), 3 cupom(ns) com falha"
    QString linhaDesdeInicio() const;
    // The last run's waiting rows and failed coupons with their reasons, one a line; empty when none.
    QString detalhes() const;

    int pendentesLidos() const { return m_lidos; }
    int lancados() const { return m_lancados; }
    int pendentes() const { return qMax(0, m_lidos - m_lancados); }
    bool listaCheia() const;

private:
    QDateTime m_inicio;
    QTime m_hora;
    int m_ciclos = 0;
    int m_lidos = 0;
    int m_lancados = 0;
    QStringList m_esperando;
    QStringList m_falhados;
    qint64 m_lancadosDesdeInicio = 0;
    // The records that failed in some run since the start (a coupon that fails on every run counts once).
    QSet<QString> m_falhadosDesdeInicio;
};
