#pragma once

#include "db/ReusableQuery.h"
#include "rules/DueDateRules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class SyncContext;

// Turns a payment condition (kind CodCond, number NumCond, base day DiaBase) and a sale date into the due
// date of a receivable, by the calendar rules of DueDateRules with the holidays of TAB_FERIADO (by day and
// month, every year) and the grace days of the payment method's entity.
class DueDates {
public:
    explicit DueDates(SyncContext* ctx);

    // Due date for the condition; callers pass the coupon's movement date as both DtaEmissao and
    // DtaEntrada. Throws DueDateError when a fixed-day condition names a day its month lacks, or when a
    // holiday lookup fails.
    QDateTime CalcDataCondicao(const QDateTime& DtaEmissao, const QDateTime& DtaEntrada, int NumCond, int CodCond,
                               int DiaBase);
    // Kind 12: calendar days from DtaEmissao to the NumCond-th business day after the start day that
    // DiaBase chooses (0 the emission, 1-7 a weekday, 8+ day DiaBase-7 of the month, negative none).
    int DiasUteis(const QDateTime& DtaEmissao, int NumCond, int DiaBase);
    // Kind 14 (DiaBase 8): the NumCond-th business day of the month after the emission; NumCond <= 0
    // gives the last day of the emission's month.
    QDateTime DiaUtilFixo(const QDateTime& DtaEmissao, int NumCond, int DiaBase);
    // True when TAB_FERIADO lists the day and month of Dta. Throws DueDateError on a database failure.
    bool DiaFeriado(const QDateTime& Dta);
    // The grace rule of the payment method's entity: a sale within QTD_DIAS_CARENCIA days before the
    // fixed due day NumCond moves the due date one month on. Always returns the date without its time of
    // day. Records its own failures (type 2) and then returns DtaVencCalculado's day.
    QDateTime CalculaCarencia(const QDateTime& DtaVencCalculado, const QDateTime& DtaVenda, int NumCond,
                              int CodEntidade);
    // The statements as sent.
    static QStringList QryFeriado();
    static QStringList QryCarencia();

private:
    // The holiday question of the calendar rules (DueDateRules), asked of TAB_FERIADO.
    DueDateRules::Feriado feriado();

    SyncContext* m_ctx;
    ReusableQuery m_feriado;
    ReusableQuery m_carencia;
};
