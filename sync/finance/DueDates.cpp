/*
 * Computes due dates by handing each request to DueDateRules together with a callback that looks a
 * day up in TAB_FERIADO. The callback made by feriado() leads back to DiaFeriado, so every day a
 * rule asks about runs the holiday query, and a failed read leaves there as DueDateError.
 * CalculaCarencia works on a date already computed, adds the grace days of the entity, and turns
 * its own failures into a fallback date instead of an exception.
 */
#include "finance/DueDates.h"

#include "context/SyncContext.h"
#include "data/TDMTabGST.h"
#include "db/ClientDataset.h"
#include "db/DbFailure.h"
#include "db/PlainDateTime.h"
#include "rules/DueDateRules.h"
#include "util/DateText.h"

#include <QDate>

DueDates::DueDates(SyncContext* ctx)
    : m_ctx(ctx), m_feriado(QryFeriado(), ReusableQuery::Leitura::Cadastro),
      m_carencia(QryCarencia(), ReusableQuery::Leitura::Cadastro) {}

QStringList DueDates::QryFeriado() {
    return {QStringLiteral("SELECT"),     QStringLiteral("  NUM_DIA,"),
            QStringLiteral("  NUM_MES,"), QStringLiteral("  DES_FERIADO"),
            QStringLiteral("FROM"),       QStringLiteral("  TAB_FERIADO"),
            QStringLiteral("WHERE"),      QStringLiteral("  NUM_DIA = :NUM_DIA"),
            QStringLiteral("AND"),        QStringLiteral("  NUM_MES = :NUM_MES")};
}

QStringList DueDates::QryCarencia() {
    return {QStringLiteral("SELECT"), QStringLiteral("  TAB_ENTIDADE.QTD_DIAS_CARENCIA as Carencia"),
            QStringLiteral("FROM TAB_ENTIDADE"), QStringLiteral("WHERE"),
            QStringLiteral("  TAB_ENTIDADE.COD_ENTIDADE = :CodEntidade")};
}

// A failed read throws and does not answer false, because a holiday taken for a business day would
// give a wrong due date unnoticed. Only day and month are bound: 25/12/2023 and 25/12/2024 both
// ask for day 25, month 12.
bool DueDates::DiaFeriado(const QDateTime& Dta) {
    ClientDataset feriado;
    QString erro;
    const QDate d = Dta.date();
    if (!m_feriado.read(m_ctx->gst->SQLConnGST,
                        {{QStringLiteral(":NUM_DIA"), d.day()}, {QStringLiteral(":NUM_MES"), d.month()}}, feriado,
                        &erro))
        throw DueDateError(erro.toStdString());
    return !feriado.isEmpty();
}

DueDateRules::Feriado DueDates::feriado() {
    // The callback captures this, so it must not be kept longer than the DueDates object that made
    // it.
    return [this](const QDate& dia) { return DiaFeriado(PlainDateTime::at(dia)); };
}

int DueDates::DiasUteis(const QDateTime& DtaEmissao, int NumCond, int DiaBase) {
    return DueDateRules::DiasUteis(DtaEmissao, NumCond, DiaBase, feriado());
}

QDateTime DueDates::DiaUtilFixo(const QDateTime& DtaEmissao, int NumCond, int DiaBase) {
    return DueDateRules::DiaUtilFixo(DtaEmissao, NumCond, DiaBase, feriado());
}

QDateTime DueDates::CalcDataCondicao(const QDateTime& DtaEmissao, const QDateTime& DtaEntrada, int NumCond, int CodCond,
                                     int DiaBase) {
    return DueDateRules::CalcDataCondicao(DtaEmissao, DtaEntrada, NumCond, CodCond, DiaBase, feriado());
}

QDateTime DueDates::CalculaCarencia(const QDateTime& DtaVencCalculado, const QDateTime& DtaVenda, int NumCond,
                                    int CodEntidade) {
    try {
        ClientDataset carencia;
        QString erro;
        if (!m_carencia.read(m_ctx->gst->SQLConnGST, {{QStringLiteral(":CodEntidade"), CodEntidade}}, carencia, &erro))
            throw DueDateError(erro.toStdString());
        // No row means zero grace days. A failed read has already left by the exception above, so
        // the two cases stay apart.
        const int Carencia = carencia.isEmpty() ? 0 : carencia.asInteger(QStringLiteral("CARENCIA"));
        return DueDateRules::VencimentoComCarencia(DtaVencCalculado, DtaVenda, NumCond, Carencia);
    } catch (const std::exception& e) {
        m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("CalculaCarencia")), exceptionText(e));
    }
    // The receivable still needs a due date: the computed one, as a day.
    return DtaVencCalculado.isValid() ? PlainDateTime::at(DtaVencCalculado.date()) : DtaVencCalculado;
}
