/*
 * Keeps the figures of the last run beside running totals and words them for display.
 * cicloConcluido is the sole writer: it overwrites the last run's values and adds to the totals,
 * and the text methods only read them. Until it has been called once, linhaUltimoCiclo is empty
 * and linhaDesdeInicio says that no run took place.
 */
#include "shell/CycleFigures.h"

#include "cycle/ReaderSql.h"

namespace {

// "loja 7 PDV 3 cupom 12 data ...: reason" -> the record, by which one coupon is told from another.
QString registro(const QString& linha) {
    // Only the first ": " cuts, so the reason may contain more of them; a line without one is
    // returned whole.
    return linha.section(QStringLiteral(": "), 0, 0);
}

QString hora(const QTime& t) {
    return t.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

void CycleFigures::cicloConcluido(int pendentesLidos, const QStringList& esperando, const QStringList& falhados,
                                  int lancados, const QTime& horaFim) {
    ++m_ciclos;
    m_hora = horaFim;
    m_lidos = pendentesLidos;
    m_lancados = lancados;
    m_esperando = esperando;
    m_falhados = falhados;
    m_lancadosDesdeInicio += lancados;
    for (const QString& f : falhados)
        m_falhadosDesdeInicio.insert(registro(f));
}

bool CycleFigures::listaCheia() const {
    return m_lidos >= ReaderSql::kPaginaPendentes;
}

QString CycleFigures::linhaUltimoCiclo() const {
    if (!houveCiclo())
        return QString();
    // A full list means that more rows may be waiting than were read, so the pending count is then
    // a lower bound.
    const QString mais = listaCheia() ? QStringLiteral("+") : QString();
    return QStringLiteral("Último ciclo às %1: %2 pendência(s) lida(s), %3 lançado(s), %4%5 pendente(s), %6 em "
                          "espera, %7 com falha")
        .arg(hora(m_hora))
        .arg(m_lidos)
        .arg(m_lancados)
        .arg(pendentes())
        .arg(mais)
        .arg(m_esperando.size())
        .arg(m_falhados.size());
}

QString CycleFigures::linhaDesdeInicio() const {
    const QString desde = QStringLiteral("Desde o início (%1 %2)")
                              .arg(m_inicio.date().toString(QStringLiteral("dd/MM/yyyy")), hora(m_inicio.time()));
    if (!houveCiclo())
        return desde + QStringLiteral(": nenhum ciclo executado");
    // .arg() binds before +, so the markers are filled in this part alone and the text of desde is
    // not searched for them.
    return desde + QStringLiteral(": %1 lançado(s) em %2 ciclo(s), %3 cupom(ns) com falha; último ciclo às %4")
                       .arg(m_lancadosDesdeInicio)
                       .arg(m_ciclos)
                       .arg(m_falhadosDesdeInicio.size())
                       .arg(hora(m_hora));
}

QString CycleFigures::detalhes() const {
    // A tooltip the height of the screen at most: a run may leave a hundred rows waiting.
    constexpr int kMaximo = 15;
    QStringList linhas;
    const auto lista = [&linhas](const QString& rotulo, const QStringList& registros) {
        // The limit holds for each list by itself: 100 waiting rows give 15 lines and "... e mais
        // 85".
        for (int i = 0; i < registros.size() && i < kMaximo; ++i)
            linhas << rotulo + registros.at(i);
        if (registros.size() > kMaximo)
            linhas << QStringLiteral("... e mais %1").arg(registros.size() - kMaximo);
    };
    lista(QStringLiteral("Em espera: "), m_esperando);
    lista(QStringLiteral("Com falha: "), m_falhados);
    return linhas.join(QLatin1Char('\n'));
}
