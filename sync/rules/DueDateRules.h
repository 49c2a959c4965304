#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>

// Raised by the due-date routines that leave their failures to the caller: a date text naming a day its
// month lacks, a condition that cannot give a date, or a failed holiday lookup. The message is ready to be
// shown after "Erro: ".
class DueDateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString mensagem() const { return QString::fromUtf8(what()); }
};

// The calendar of the payment conditions, without a database: a payment condition (kind CodCond, number
// NumCond, base day DiaBase) and a sale date give the due date of a receivable. Dates are whole days plus
// the time of day; adding days keeps the time of day. Weekdays are 1 = Sunday ... 7 = Saturday; business
// days are Monday to Friday that the holiday question (Feriado) does not name. DueDates asks TAB_FERIADO.
namespace DueDateRules {

// True when the day is a holiday; throws DueDateError when it cannot tell.
using Feriado = std::function<bool(const QDate&)>;

// Due date for the condition; callers pass the coupon's movement date as both DtaEmissao and DtaEntrada.
// Throws DueDateError when a fixed-day condition names a day its month lacks, or from the holiday question.
QDateTime CalcDataCondicao(const QDateTime& DtaEmissao, const QDateTime& DtaEntrada, int NumCond, int CodCond,
                           int DiaBase, const Feriado& feriado);
// Kind 12: calendar days from DtaEmissao to the NumCond-th business day after the start day that DiaBase
// chooses (0 the emission, 1-7 a weekday, 8+ day DiaBase-7 of the month, negative none).
int DiasUteis(const QDateTime& DtaEmissao, int NumCond, int DiaBase, const Feriado& feriado);
// Kind 14 (DiaBase 8): the NumCond-th business day of the month after the emission; NumCond <= 0 gives the
// last day of the emission's month.
QDateTime DiaUtilFixo(const QDateTime& DtaEmissao, int NumCond, int DiaBase, const Feriado& feriado);
// The grace rule with the entity's QTD_DIAS_CARENCIA (Carencia): a sale within that many days before the
// fixed due day NumCond moves the due date one month on. Returns the date without its time of day; throws
// DueDateError for a date that cannot be read.
QDateTime VencimentoComCarencia(const QDateTime& DtaVencCalculado, const QDateTime& DtaVenda, int NumCond,
                                int Carencia);
// Reads a "dd/mm/yyyy" text at midnight; 29-31 February become 28 February. Throws DueDateError for any
// other day its month lacks and for a text that is no such date.
QDateTime RetornaDataValida(const QString& pData);
// The last day of Mdt's month at Mdt's time of day.
QDateTime UltimoDiaMes(const QDateTime& Mdt);
// Gregorian leap year.
bool ValidaAnoBisexto(int Ano);
// Days from a weekday (1 = Sunday) to the next Sunday, for the end-of-week kind.
int aDay(int diaSemana);

} // namespace DueDateRules
