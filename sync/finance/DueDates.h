#pragma once

#include "db/ReusableQuery.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stdexcept>

class SyncContext;

// Raised by the due-date routines that leave their failures to the caller: a date text naming a day its
// month lacks, a condition that cannot give a date, or a failed holiday lookup. The message is ready to be
// shown after "Erro: ".
class DueDateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString mensagem() const { return QString::fromUtf8(what()); }
};

// Turns a payment condition (kind CodCond, number NumCond, base day DiaBase) and a sale date into the due
// date of a receivable. Dates are whole days plus the time of day; adding days keeps the time of day.
// Weekdays are 1 = Sunday ... 7 = Saturday; business days are Monday to Friday that TAB_FERIADO does not
// list (by day and month, every year).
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
    // Reads a "dd/mm/yyyy" text at midnight; 29-31 February become 28 February. Throws DueDateError for
    // any other day its month lacks and for a text that is no such date.
    static QDateTime RetornaDataValida(const QString& pData);
    // The last day of Mdt's month at Mdt's time of day.
    static QDateTime UltimoDiaMes(const QDateTime& Mdt);
    // The grace rule of the payment method's entity: a sale within QTD_DIAS_CARENCIA days before the
    // fixed due day NumCond moves the due date one month on. Always returns the date without its time of
    // day. Records its own failures (type 2) and then returns DtaVencCalculado's day.
    QDateTime CalculaCarencia(const QDateTime& DtaVencCalculado, const QDateTime& DtaVenda, int NumCond,
                              int CodEntidade);
    // Gregorian leap year.
    static bool ValidaAnoBisexto(int Ano);

    // Days from a weekday (1 = Sunday) to the next Sunday, for the end-of-week kind.
    static int aDay(int diaSemana);
    // The statements as sent.
    static QStringList QryFeriado();
    static QStringList QryCarencia();

private:
    QDateTime diaFixoSemFechamento(const QDateTime& DtaEmissao, int NumCond);
    QDateTime diaFixoComFechamento(const QDateTime& DtaEmissao, int NumCond, int DiaBase);

    SyncContext* m_ctx;
    ReusableQuery m_feriado;
    ReusableQuery m_carencia;
};
