/*
 * Works out receivable due dates by calendar arithmetic alone, keeping no result between calls.
 * CalcDataCondicao picks the calculation by condition kind: a plain day offset, a fixed day of the
 * month, or a business-day count that puts one day after another to the caller's holiday function.
 * VencimentoComCarencia takes an already calculated date and decides whether the grace period
 * pushes it a month on. Date texts are all parsed by leData, whose DueDateError passes through
 * these routines uncaught.
 */
#include "rules/DueDateRules.h"

#include "db/PlainDateTime.h"

#include <QRegularExpression>

namespace DueDateRules {

namespace {

// Weekday as the conditions number it: 1 = Sunday ... 7 = Saturday.
int diaDaSemana(const QDate& d) {
    // Qt numbers Monday 1 to Sunday 7, so the remainder turns Sunday into 0 and the added 1 makes
    // it 1, while Saturday goes from 6 to 7.
    return d.dayOfWeek() % 7 + 1;
}

bool fimDeSemana(const QDate& d) {
    const int dia = diaDaSemana(d);
    return dia == 1 || dia == 7;
}

// The reading of dt on another day, at the same time (a day whose midnight the local clock skips included).
QDateTime noDia(const QDateTime& dt, const QDate& d) {
    return PlainDateTime::at(d, dt.time());
}

QDateTime somaDias(const QDateTime& dt, qint64 dias) {
    return noDia(dt, dt.date().addDays(dias));
}

// One month on; a day the next month lacks becomes its last day.
QDateTime somaMes(const QDateTime& dt, int meses = 1) {
    QDate d = dt.date();
    // Stepping month by month carries a shortened day along: 31 January plus two steps is 28
    // February and then 28 March in a common year, where a single jump of two months would give 31
    // March.
    for (int i = 0; i < meses; ++i)
        d = d.addMonths(1);
    return noDia(dt, d);
}

QDateTime meiaNoite(const QDate& d) {
    return PlainDateTime::at(d);
}

// The "dd/mm/yyyy" text of a date, the form every date text of these rules takes.
QString textoData(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString mesAno(const QDate& d) {
    return d.toString(QStringLiteral("MM/yyyy"));
}

QString doisDigitos(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Reads a day/month/year text strictly: a day its month lacks is an error, never a neighbouring day.
QDateTime leData(const QString& texto) {
    static const QRegularExpression formato(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = formato.match(texto);
    if (m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        // QDate does not roll an impossible day over; 31/04 is simply invalid and falls through to
        // the throw, just like a text of the wrong shape.
        if (d.isValid())
            return meiaNoite(d);
    }
    throw DueDateError(QStringLiteral("'%1' não é uma data válida").arg(texto).toStdString());
}

void exigeData(const QDateTime& dt) {
    if (!dt.isValid())
        throw DueDateError("Data de emissão inválida para o cálculo do vencimento");
}

} // namespace

int aDay(int diaSemana) {
    // Indexed from Sunday: Sunday gives 0 and so stays on its own day, Monday gives 6, Saturday 1.
    static const int dias[] = {0, 6, 5, 4, 3, 2, 1};
    if (diaSemana < 1 || diaSemana > 7)
        return 0;
    return dias[diaSemana - 1];
}

bool ValidaAnoBisexto(int Ano) {
    return (Ano % 4 == 0) && (Ano % 100 != 0 || Ano % 400 == 0);
}

QDateTime UltimoDiaMes(const QDateTime& Mdt) {
    if (!Mdt.isValid())
        return Mdt;
    const QDate d = Mdt.date();
    return noDia(Mdt, QDate(d.year(), d.month(), d.daysInMonth()));
}

QDateTime RetornaDataValida(const QString& pData) {
    if (pData.size() == 10) {
        bool okDia = false;
        bool okMes = false;
        const int dia = pData.mid(0, 2).toInt(&okDia);
        const int mes = pData.mid(3, 2).toInt(&okMes);
        // The February day is replaced before parsing because leData would reject 30/02. Leap
        // years get no exception, so 29/02/2024 also reads as 28/02/2024.
        if (okDia && okMes && mes == 2 && dia > 28)
            return leData(QStringLiteral("28/") + pData.mid(3, 2) + QStringLiteral("/") + pData.mid(6, 4));
    }
    return leData(pData);
}

int DiasUteis(const QDateTime& DtaEmissao, int NumCond, int DiaBase, const Feriado& feriado) {
    exigeData(DtaEmissao);
    if (DiaBase < 0)
        return 0;

    const QDate emissao = DtaEmissao.date();
    QDateTime DtaFim = DtaEmissao;
    // Moves the start to the wanted weekday on or after the emission: from a Wednesday (4) to base
    // day 2, Monday, is 7 - (4 - 2) = 5 days.
    if (DiaBase >= 1 && DiaBase <= 7) {
        const int semana = diaDaSemana(emissao);
        if (semana < DiaBase)
            DtaFim = somaDias(DtaEmissao, DiaBase - semana);
        else if (semana > DiaBase)
            DtaFim = somaDias(DtaEmissao, 7 - (semana - DiaBase));
    } else if (DiaBase >= 8) {
        // DiaBase 17 means day 10: an emission on 15 March goes to 15 April and back 5 days, to 10
        // April, while one on 4 March just moves 6 days ahead.
        const int diaMes = DiaBase - 7;
        if (emissao.day() < diaMes)
            DtaFim = somaDias(DtaEmissao, diaMes - emissao.day());
        else if (emissao.day() > diaMes)
            DtaFim = somaDias(somaMes(DtaEmissao), -(emissao.day() - diaMes));
    }

    // The month step can shorten the day before days are taken off, so the start may precede the
    // emission: 31 January with DiaBase 8 gives 28 February less 30 days, 29 January in a common
    // year.
    if (DtaEmissao > DtaFim)
        return 0;

    int DiaUtil = 0;
    int DiaNaoUtil = 0;
    const QDate inicio = DtaFim.date();
    // The start day itself is not counted. The loop stops right after counting a business day, so
    // the two counters together are that day's distance from the start: from a Friday with NumCond
    // 2 and no holidays, 2 + 2 = 4 days, a Tuesday. With NumCond 0 or less only the distance to
    // the start remains.
    while (DiaUtil < NumCond) {
        const QDate dia = inicio.addDays(DiaUtil + DiaNaoUtil + 1);
        if (fimDeSemana(dia) || feriado(dia))
            ++DiaNaoUtil;
        else
            ++DiaUtil;
    }
    return int(emissao.daysTo(inicio)) + DiaUtil + DiaNaoUtil;
}

QDateTime DiaUtilFixo(const QDateTime& DtaEmissao, int NumCond, int DiaBase, const Feriado& feriado) {
    Q_UNUSED(DiaBase) // the only kind that asks for it always passes 8
    exigeData(DtaEmissao);
    if (NumCond <= 0)
        return UltimoDiaMes(DtaEmissao);

    const QDate emissao = DtaEmissao.date();
    const QDate primeiro = QDate(emissao.year(), emissao.month(), 1).addMonths(1);
    int DiaUtil = 0;
    int DiaNaoUtil = 0;
    while (DiaUtil < NumCond) {
        const QDate dia = primeiro.addDays(DiaUtil + DiaNaoUtil);
        if (fimDeSemana(dia) || feriado(dia))
            ++DiaNaoUtil;
        else
            ++DiaUtil;
    }
    // Here the first of the month is itself a candidate at offset 0, hence the -1: if it is a
    // Saturday and NumCond is 1, the counters end at 1 and 2, and the result is Monday the 3rd.
    return noDia(DtaEmissao, primeiro.addDays(DiaUtil + DiaNaoUtil - 1));
}

namespace {

QDateTime diaFixoSemFechamento(const QDateTime& DtaEmissao, int NumCond) {
    const QDate emissao = DtaEmissao.date();
    const int dia = emissao.day();
    const bool diaValidoNoMes = NumCond >= 1 && NumCond <= emissao.daysInMonth();

    // December is settled first because the due day falls in the next year, in a January that has
    // all of 1 to 31: 20 December 2023 with NumCond 10 gives 10 January 2024. A number outside
    // that range counts as days instead.
    if (dia > NumCond && emissao.month() == 12) {
        if (NumCond >= 1 && NumCond <= 31)
            return meiaNoite(QDate(emissao.year() + 1, 1, NumCond));
        return somaDias(DtaEmissao, NumCond);
    }
    // A number that is no day of the emission's month is taken as a count of days, and unlike the
    // fixed days it keeps the time of day: 31 in April means 31 days on.
    if (!diaValidoNoMes)
        return somaDias(DtaEmissao, NumCond);
    // Must come before the comparisons below: 31 January with NumCond 30 would otherwise ask
    // leData for 30/02 and throw.
    if (emissao.month() == 1 && dia >= 29 && NumCond >= 29)
        return meiaNoite(QDate(emissao.year(), 2, 28));
    if (dia < NumCond)
        return meiaNoite(QDate(emissao.year(), emissao.month(), NumCond));
    if (dia > NumCond) {
        // NumCond is at most 30 here and the late January cases have already returned, so the next
        // month always has the day.
        const QDate proximo = QDate(emissao.year(), emissao.month(), 1).addMonths(1);
        return leData(doisDigitos(NumCond) + QStringLiteral("/") + mesAno(proximo));
    }
    // A sale on the due day itself waits a whole month; addMonths shortens 31 March to 30 April.
    return meiaNoite(QDate(emissao.year(), emissao.month(), NumCond).addMonths(1));
}

QDateTime diaFixoComFechamento(const QDateTime& DtaEmissao, int NumCond, int DiaBase) {
    const QDate emissao = DtaEmissao.date();
    // DiaBase is the closing day, placed in the emission's month; a closing day that month lacks
    // makes leData throw.
    const QDateTime DataBase = leData(doisDigitos(DiaBase) + QStringLiteral("/") + mesAno(emissao));
    const QDateTime DtaBaseAnt = meiaNoite(DataBase.date().addMonths(-1));
    const QDateTime vencimentoBase =
        RetornaDataValida(doisDigitos(NumCond) + QStringLiteral("/") + mesAno(DataBase.date()));

    // Both ends are outside: a sale on the closing day, at any hour, belongs to the next period.
    const bool noPeriodo = DtaBaseAnt < DtaEmissao && DtaEmissao < DataBase;
    // A due day before the closing day can only fall after the period closes, so one more month is
    // added. With closing day 20 and NumCond 5, a sale on 10 March is due 5 April and one on 25
    // March is due 5 May.
    if (NumCond < DiaBase)
        return somaMes(vencimentoBase, noPeriodo ? 1 : 2);
    // With closing day 10 and NumCond 25, a sale on 5 March is due 25 March and one on 15 March is
    // due 25 April.
    return noPeriodo ? vencimentoBase : somaMes(vencimentoBase, 1);
}

} // namespace

QDateTime CalcDataCondicao(const QDateTime& DtaEmissao, const QDateTime& DtaEntrada, int NumCond, int CodCond,
                           int DiaBase, const Feriado& feriado) {
    exigeData(DtaEmissao);
    const QDate emissao = DtaEmissao.date();
    switch (CodCond) {
    case 1:
        return DtaEmissao;
    case 3:
        exigeData(DtaEntrada);
        return somaDias(DtaEntrada, NumCond);
    case 4:
        // Counts NumCond from the end of the week: a Wednesday emission adds 4 days to reach
        // Sunday, so NumCond 10 gives 14 days.
        return somaDias(DtaEmissao, qint64(NumCond) + aDay(diaDaSemana(emissao)));
    case 5: {
        const int dia = emissao.day();
        // The count starts at the end of the fortnight: day 10 adds 5 days, and 20 June adds 10 to
        // reach the 30th.
        const int ate = dia <= 15 ? 15 - dia : emissao.daysInMonth() - dia;
        return somaDias(DtaEmissao, qint64(ate) + NumCond);
    }
    case 6:
        return somaDias(DtaEmissao, qint64(emissao.daysInMonth() - emissao.day()) + NumCond);
    case 7: {
        const int dia = emissao.day();
        // The same by ten-day periods, the last one running to the month's end whatever its
        // length.
        const int ate = dia <= 10 ? 10 - dia : dia <= 20 ? 20 - dia : emissao.daysInMonth() - dia;
        return somaDias(DtaEmissao, qint64(ate) + NumCond);
    }
    case 8:
        if (DiaBase == 0)
            return diaFixoSemFechamento(DtaEmissao, NumCond);
        return diaFixoComFechamento(DtaEmissao, NumCond, DiaBase);
    case 12:
        return somaDias(DtaEmissao, DiasUteis(DtaEmissao, NumCond, DiaBase, feriado));
    case 14:
        return DiaUtilFixo(DtaEmissao, NumCond, 8, feriado);
    default: // 2 and every kind the ERP does not define count calendar days from the emission
        return somaDias(DtaEmissao, NumCond);
    }
}

QDateTime VencimentoComCarencia(const QDateTime& DtaVencCalculado, const QDateTime& DtaVenda, int NumCond,
                                int Carencia) {
    exigeData(DtaVencCalculado);
    const QDate calculado = DtaVencCalculado.date();
    // Without grace the calculated date stands; passing it through text drops the time of day and
    // turns 29 February into 28.
    if (Carencia < 1)
        return RetornaDataValida(textoData(calculado));

    // Composed as text because the fixed day may not exist in February; those days are carried
    // into March before parsing, so 30/02 becomes 01/03 in a leap year and 02/03 in a common one.
    QString DataVencPreFix = doisDigitos(NumCond) + QStringLiteral("/") + mesAno(calculado);
    if (DataVencPreFix.size() == 10 && DataVencPreFix.mid(3, 2) == QLatin1String("02")) {
        const QString ano = DataVencPreFix.mid(6, 4);
        const QString dia = DataVencPreFix.left(2);
        if (ValidaAnoBisexto(ano.toInt())) {
            if (dia == QLatin1String("30"))
                DataVencPreFix = QStringLiteral("01/03/") + ano;
        } else if (dia == QLatin1String("29")) {
            DataVencPreFix = QStringLiteral("01/03/") + ano;
        } else if (dia == QLatin1String("30")) {
            DataVencPreFix = QStringLiteral("02/03/") + ano;
        }
    }
    const QDate DtaMov = leData(DataVencPreFix).date();
    const QDate DataComCarencia = DtaMov.addDays(-Carencia);
    // The sale's day decides, not its hour: a sale on the due day itself at noon is still on that day.
    const QDate venda = DtaVenda.date();
    // Both ends count. With due day 10 May and Carencia 5, sales from 5 to 10 May move to 10 June,
    // while one on 4 May keeps the calculated date.
    if (DataComCarencia <= venda && venda <= DtaMov)
        return RetornaDataValida(textoData(DtaMov.addMonths(1)));
    return RetornaDataValida(textoData(calculado));
}

} // namespace DueDateRules
