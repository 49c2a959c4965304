// Due dates of payment conditions against a real ERP (Firebird) holding the holidays 01/01, 21/04, 01/05,
// 07/09, 12/10, 02/11, 15/11 and 25/12, and payment methods with grace days.

#include "SyncRig.h"

#include "finance/DueDates.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Checks how due dates are worked out from a sale, a condition kind, a number and a base day, and
// how grace days then move them. One ERP is opened for the whole run and filled once with holidays
// and payment entities; only the occurrences are cleared between rows. CalcDataCondicao gives the
// raw due date, using DiasUteis and the holiday table for business days, and CalculaCarencia
// adjusts such a date by the entity's grace days. Failures reach the caller as DueDateError,
// except in CalculaCarencia, which records them and returns a date. This helper takes day, month,
// year, in that order.
QDateTime dia(int d, int m, int a, int h = 0, int min = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, min));
}

// Payment-method entities and their grace days (null for one that never set them).
constexpr int kEntSemCarencia = 10;
// With a due date of 10/04, seven days open the grace window on 03/04.
constexpr int kEntCarencia7 = 11;
// Five days let the February rows show a window that reaches into March: 02/03/2025 less 5 days is
// 25/02/2025.
constexpr int kEntCarencia5 = 12;
// Its row exists but holds NULL, which must act like zero grace days.
constexpr int kEntCarenciaNula = 13;
// Left out of the inserts on purpose, so the lookup finds no row.
constexpr int kEntInexistente = 99;

} // namespace

class TestDueDates : public QObject {
    Q_OBJECT

private:
    // Declared before the references that bind to its members; moving it below them would bind
    // them to an object not yet built.
    SyncRig m_rig;
    RecordingSyncView& m_view = m_rig.view;
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    // Works on the rig's context through a raw pointer, hence its release before the rig closes.
    std::unique_ptr<DueDates> m_due;

    DbConnection& erp() { return m_rig.erp(); }

    void erpExec(const QString& sql) {
        QSqlQuery q = erp().newQuery();
        QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }

    using Ocorrencia = SyncRig::Ocorrencia;
    QList<Ocorrencia> ocorrencias() { return m_rig.ocorrencias(); }

private slots:
    // The setup is shared by all tests, so a test that closes the connection must leave it open
    // again: the next init already needs it.
    void initTestCase() {
        // Fixes the locale so that dates and messages do not depend on the machine running the
        // test.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
        // Keeps the wait short in the test that closes the ERP and expects it to be brought back.
        m_ctx->keeper.intervaloReconexaoMs = 100;
        m_due = std::make_unique<DueDates>(m_ctx.get());

        // Day and month only, without a year, so each holiday recurs every year. Movable ones such
        // as Good Friday are absent, which the business-day rows depend on.
        const QList<QPair<int, int>> feriados{{1, 1}, {21, 4}, {1, 5}, {7, 9}, {12, 10}, {2, 11}, {15, 11}, {25, 12}};
        for (const auto& f : feriados)
            erpExec(QStringLiteral("INSERT INTO TAB_FERIADO (NUM_DIA, NUM_MES, DES_FERIADO) VALUES (%1, %2, 'F')")
                        .arg(f.first)
                        .arg(f.second));
        erpExec(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, QTD_DIAS_CARENCIA) VALUES "
                               "(%1, 'SEM CARENCIA', 0)")
                    .arg(kEntSemCarencia));
        erpExec(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, QTD_DIAS_CARENCIA) VALUES "
                               "(%1, 'CARENCIA 7', 7)")
                    .arg(kEntCarencia7));
        erpExec(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, QTD_DIAS_CARENCIA) VALUES "
                               "(%1, 'CARENCIA 5', 5)")
                    .arg(kEntCarencia5));
        erpExec(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, QTD_DIAS_CARENCIA) VALUES "
                               "(%1, 'CARENCIA NULA', NULL)")
                    .arg(kEntCarenciaNula));
    }

    // Runs before every data row, so the tests can compare exact numbers of occurrences.
    void init() { erpExec(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE")); }

    void cleanupTestCase() {
        m_due.reset();
        m_rig.fecha();
    }

    // Every kind of condition; emission = entry unless the row says otherwise.
    void calcDataCondicao_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("numCond");
        QTest::addColumn<int>("diaBase");
        QTest::addColumn<QDateTime>("emissao");
        QTest::addColumn<QDateTime>("entrada");
        QTest::addColumn<QDate>("vencimento");

        // Most rows start here. The 15th is a Friday, the 17th a Sunday and the 31st also a
        // Sunday.
        const QDateTime qua = dia(13, 3, 2024); // Wednesday
        // Leaving out the entry makes it equal to the emission, so only the row that tells the two
        // apart has to name it.
        auto row = [](const char* nome, int kind, int num, int base, const QDateTime& emissao, const QDate& venc,
                      const QDateTime& entrada = QDateTime()) {
            QTest::newRow(nome) << kind << num << base << emissao << (entrada.isValid() ? entrada : emissao) << venc;
        };
        // The worked examples.
        row("1 cash", 1, 30, 0, qua, QDate(2024, 3, 13));
        row("2 days", 2, 30, 0, qua, QDate(2024, 4, 12));
        // Kind 4 goes to the Sunday that ends the week and then adds the number: 13/03 gives
        // 17/03, and with 7 it gives 24/03.
        row("4 end of week", 4, 0, 0, qua, QDate(2024, 3, 17));
        row("4 end of week + 7", 4, 7, 0, qua, QDate(2024, 3, 24));
        // Kinds 5, 6 and 7 also move to the end of a period before adding days: the fortnight ends
        // on 15/03 (plus 10 is 25/03), the month on 31/03 (plus 10 is 10/04) and the ten-day
        // period on 20/03 (plus 5 is 25/03).
        row("5 fortnight", 5, 10, 0, qua, QDate(2024, 3, 25));
        row("6 end of month", 6, 10, 0, qua, QDate(2024, 4, 10));
        row("7 ten-day period", 7, 5, 0, qua, QDate(2024, 3, 25));
        row("8 day 10", 8, 10, 0, qua, QDate(2024, 4, 10));
        // A fixed day equal to the sale's own day counts as past, so the due date moves to the
        // next month.
        row("8 day 13 on day 13", 8, 13, 0, qua, QDate(2024, 4, 13));
        row("8 day 20", 8, 20, 0, qua, QDate(2024, 3, 20));
        // With a closing day, two things can each add a month: a sale on or after the closing, and
        // a due day below the closing day. Here the sale of 13/03 comes before the 25th, but 10 is
        // below 25, so it falls due on 10/04.
        row("8 closing 25 due 10", 8, 10, 25, qua, QDate(2024, 4, 10));
        row("8 closing 20 due 25", 8, 25, 20, qua, QDate(2024, 3, 25));
        row("8 after closing 10", 8, 25, 10, qua, QDate(2024, 4, 25));
        row("8 closing 20 due 5", 8, 5, 20, qua, QDate(2024, 4, 5));
        row("12 five business days", 12, 5, 0, qua, QDate(2024, 3, 20));
        // Base 1 to 7 is a weekday counted from Sunday, so 6 is Friday. Counting starts after
        // 15/03: 18, 19, 20, 21 and 22.
        row("12 from Friday", 12, 5, 6, qua, QDate(2024, 3, 22));
        // A base above 7 is a day of the month plus 7, so 17 means the 10th. That day is past in
        // March, so counting starts after 10/04: 11, 12, 15, 16 and 17.
        row("12 from day 10", 12, 5, 17, qua, QDate(2024, 4, 17));
        // Kind 14 counts the starting day itself, unlike kind 12: from 01/04, a Monday, the fifth
        // business day is 05/04.
        row("14 fifth business day", 14, 5, 8, qua, QDate(2024, 4, 5));
        row("9 unknown kind", 9, 30, 0, qua, QDate(2024, 4, 12));
        // The further cases.
        row("12 from Monday", 12, 5, 2, dia(15, 3, 2024), QDate(2024, 3, 25));
        // From Thursday, the 18th is the first business day, 19 and 20 are a weekend, 21/04 is a
        // holiday, and the 22nd is the second.
        row("12 over weekend and Tiradentes", 12, 2, 0, dia(17, 4, 2025), QDate(2025, 4, 22));
        row("14 after Labour Day", 14, 3, 8, dia(30, 4, 2024), QDate(2024, 5, 6));
        row("8 December to January", 8, 10, 0, dia(20, 12, 2024), QDate(2025, 1, 10));
        row("8 early December", 8, 10, 0, dia(5, 12, 2024), QDate(2024, 12, 10));
        // April has no day 31, so the number is used as a count of days: 15/04 plus 31 is 16/05.
        row("8 day 31 in April", 8, 31, 0, dia(15, 4, 2024), QDate(2024, 5, 16));
        // In February a day above 28 becomes the 28th, even in a leap year.
        row("8 day 30 from late January", 8, 30, 0, dia(30, 1, 2024), QDate(2024, 2, 28));
        // Edge cases.
        row("3 from the entry", 3, 10, 0, qua, QDate(2024, 3, 25), dia(15, 3, 2024));
        // A Sunday is the end of its own week, so only the 7 days are added.
        row("4 on a Sunday", 4, 7, 0, dia(17, 3, 2024), QDate(2024, 3, 24));
        row("4 on a Saturday", 4, 0, 0, dia(16, 3, 2024), QDate(2024, 3, 17));
        row("5 on day 15", 5, 10, 0, dia(15, 3, 2024), QDate(2024, 3, 25));
        row("5 on day 16 of April", 5, 0, 0, dia(16, 4, 2024), QDate(2024, 4, 30));
        row("6 February of a leap year", 6, 0, 0, dia(3, 2, 2024), QDate(2024, 2, 29));
        row("7 on day 10", 7, 0, 0, dia(10, 3, 2024), QDate(2024, 3, 10));
        row("7 on day 11", 7, 0, 0, dia(11, 3, 2024), QDate(2024, 3, 20));
        row("7 on day 25", 7, 1, 0, dia(25, 4, 2024), QDate(2024, 5, 1));
        row("8 31 December day 31", 8, 31, 0, dia(31, 12, 2024), QDate(2025, 1, 31));
        // A sale on the 31st goes to a month of 30 days and is cut to its last day. This differs
        // from the April row above, where the missing day lies in the sale's own month.
        row("8 31 October day 31", 8, 31, 0, dia(31, 10, 2024), QDate(2024, 11, 30));
        row("8 31 May day 31", 8, 31, 0, dia(31, 5, 2024), QDate(2024, 6, 30));
        // Days outside 1 to 31 are not fixed days but counts from the sale: 0 stays on 13/03, 32
        // gives 14/04 and -3 goes back to 10/03.
        row("8 day 0", 8, 0, 0, qua, QDate(2024, 3, 13));
        row("8 day 32", 8, 32, 0, qua, QDate(2024, 4, 14));
        row("8 day -3", 8, -3, 0, qua, QDate(2024, 3, 10));
        row("8 December day 32", 8, 32, 0, dia(20, 12, 2024), QDate(2025, 1, 21));
        row("8 January 29 day 31 leap year", 8, 31, 0, dia(29, 1, 2024), QDate(2024, 2, 28));
        row("8 January 31 day 29", 8, 29, 0, dia(31, 1, 2023), QDate(2023, 2, 28));
        row("8 late in month to next", 8, 30, 0, dia(31, 3, 2024), QDate(2024, 4, 30));
        // A sale on the closing day already belongs to the next period. The row below, one minute
        // before that day begins, still falls in the current one.
        row("8 closing day sale falls after", 8, 25, 20, dia(20, 3, 2024), QDate(2024, 4, 25));
        row("8 day before closing within", 8, 25, 20, dia(19, 3, 2024, 23, 59), QDate(2024, 3, 25));
        // Both reasons for a later month apply: the sale is past the 20th and 5 is below 20, so
        // March becomes May.
        row("8 closing, due below, after", 8, 5, 20, dia(25, 3, 2024), QDate(2024, 5, 5));
        row("8 closing in February due 30", 8, 30, 20, dia(10, 2, 2024), QDate(2024, 2, 28));
        row("8 closing in February due 31 after", 8, 31, 5, dia(10, 2, 2023), QDate(2023, 3, 28));
        // The two months are added singly: 30/01 becomes 29/02, and that becomes 29/03. Adding
        // both at once would give 30/03.
        row("8 closing months one at a time", 8, 30, 31, dia(31, 1, 2024), QDate(2024, 3, 29));
        row("12 nothing to count on a Sunday", 12, 0, 0, dia(17, 3, 2024), QDate(2024, 3, 17));
        // A negative base counts nothing, so the due date is the sale's own day despite the 5.
        row("12 negative base", 12, 5, -1, qua, QDate(2024, 3, 13));
        row("12 on the base weekday", 12, 1, 4, qua, QDate(2024, 3, 14));
        // Base 2 is Monday, already past on Wednesday, so counting starts from Monday 18/03 and
        // the first business day after it is the 19th.
        row("12 base weekday already past", 12, 1, 2, qua, QDate(2024, 3, 19));
        row("12 base day of month ahead", 12, 0, 27, qua, QDate(2024, 3, 20));
        // DiasUteis gives 0 for these same values, checked separately below, so the sale's date
        // stands.
        row("12 start before the emission", 12, 3, 8, dia(31, 1, 2024), QDate(2024, 1, 31));
        row("12 over Christmas", 12, 1, 0, dia(24, 12, 2024), QDate(2024, 12, 26));
        row("14 first of month on Saturday", 14, 1, 8, dia(10, 5, 2024), QDate(2024, 6, 3));
        // As kind 14 counts its starting day, zero days end on the day before 01/04.
        row("14 nothing to count", 14, 0, 8, qua, QDate(2024, 3, 31));
        row("14 over New Year", 14, 1, 8, dia(15, 12, 2024), QDate(2025, 1, 2));
        // Kinds without a rule of their own, zero and negative ones included, count plain days
        // instead of failing.
        row("0 counts days", 0, 5, 0, qua, QDate(2024, 3, 18));
        row("13 counts days", 13, 5, 0, qua, QDate(2024, 3, 18));
        row("negative kind counts days", -2, 5, 0, qua, QDate(2024, 3, 18));
    }

    // Compares the date alone, because the time of day has its own test for the kinds that keep
    // it.
    void calcDataCondicao() {
        QFETCH(int, kind);
        QFETCH(int, numCond);
        QFETCH(int, diaBase);
        QFETCH(QDateTime, emissao);
        QFETCH(QDateTime, entrada);
        QFETCH(QDate, vencimento);
        QCOMPARE(m_due->CalcDataCondicao(emissao, entrada, numCond, kind, diaBase).date(), vencimento);
    }

    // Counted days keep the sale's time of day.
    void keepsTimeOfDay_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("numCond");
        QTest::addColumn<int>("diaBase");
        QTest::addColumn<QDateTime>("vencimento");
        QTest::newRow("days") << 2 << 30 << 0 << dia(12, 4, 2024, 10, 30);
        QTest::newRow("end of week") << 4 << 0 << 0 << dia(17, 3, 2024, 10, 30);
        QTest::newRow("business days") << 12 << 5 << 0 << dia(20, 3, 2024, 10, 30);
    }

    void keepsTimeOfDay() {
        QFETCH(int, kind);
        QFETCH(int, numCond);
        QFETCH(int, diaBase);
        QFETCH(QDateTime, vencimento);
        const QDateTime emissao = dia(13, 3, 2024, 10, 30);
        QCOMPARE(m_due->CalcDataCondicao(emissao, emissao, numCond, kind, diaBase), vencimento);
    }

    // The result is the number of calendar days to add, not of business days: five business days
    // from 13/03 end on 20/03, so 7, and starting from Friday they end on 22/03, so 9. A negative
    // base gives 0.
    void diasUteisCountsCalendarDays() {
        QCOMPARE(m_due->DiasUteis(dia(13, 3, 2024), 5, 0), 7);
        QCOMPARE(m_due->DiasUteis(dia(13, 3, 2024), 5, 6), 9);
        QCOMPARE(m_due->DiasUteis(dia(13, 3, 2024), 5, -4), 0);
        QCOMPARE(m_due->DiasUteis(dia(31, 1, 2024), 3, 8), 0);
    }

    // A closing day or due day its month lacks stops the calculation with the conversion's message.
    void fixedDayThatItsMonthLacks_data() {
        QTest::addColumn<int>("numCond");
        QTest::addColumn<int>("diaBase");
        QTest::addColumn<QDateTime>("emissao");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("closing 31 in April") << 10 << 31 << dia(5, 4, 2024) << "'31/04/2024' não é uma data válida";
        QTest::newRow("closing 30 in February") << 10 << 30 << dia(5, 2, 2024) << "'30/02/2024' não é uma data válida";
        QTest::newRow("due 31 in April") << 31 << 10 << dia(5, 4, 2024) << "'31/04/2024' não é uma data válida";
        QTest::newRow("closing beyond any month")
            << 10 << 40 << dia(5, 3, 2024) << "'40/03/2024' não é uma data válida";
    }

    // The closing day is not cut to fit its month, so 30/02 is refused here although a due day of
    // 30 in February becomes the 28th. The message carries the text that failed to convert, which
    // shows whether the closing or the due day was at fault.
    void fixedDayThatItsMonthLacks() {
        QFETCH(int, numCond);
        QFETCH(int, diaBase);
        QFETCH(QDateTime, emissao);
        QFETCH(QString, mensagem);
        try {
            m_due->CalcDataCondicao(emissao, emissao, numCond, 8, diaBase);
            QFAIL("no failure");
        } catch (const DueDateError& e) {
            QCOMPARE(e.mensagem(), mensagem);
        }
    }

    // An invalid date must raise an error even for plain counted days, instead of passing on as an
    // invalid due date.
    void invalidEmissionIsRefused() {
        QVERIFY_THROWS_EXCEPTION(DueDateError, m_due->CalcDataCondicao(QDateTime(), QDateTime(), 10, 2, 0));
    }

    // Only day and month decide: the 1999 row matches at 18:00 as well, and 21/05 shows that the
    // day alone is not enough.
    void diaFeriado_data() {
        QTest::addColumn<QDateTime>("data");
        QTest::addColumn<bool>("feriado");
        QTest::newRow("Tiradentes 2024") << dia(21, 4, 2024) << true;
        QTest::newRow("Tiradentes 1999, any hour") << dia(21, 4, 1999, 18, 0) << true;
        QTest::newRow("Christmas") << dia(25, 12, 2030) << true;
        QTest::newRow("day after Tiradentes") << dia(22, 4, 2024) << false;
        QTest::newRow("same day, other month") << dia(21, 5, 2024) << false;
    }

    void diaFeriado() {
        QFETCH(QDateTime, data);
        QFETCH(bool, feriado);
        QCOMPARE(m_due->DiaFeriado(data), feriado);
    }

    // February days 29 to 31 all become 28, in leap years too. Other impossible days are not
    // repaired, and an invalid expected date in a row stands for an error.
    void retornaDataValida_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("data");
        QTest::newRow("29 February of a leap year") << "29/02/2024" << QDate(2024, 2, 28);
        QTest::newRow("30 February") << "30/02/2023" << QDate(2023, 2, 28);
        QTest::newRow("31 February") << "31/02/2024" << QDate(2024, 2, 28);
        QTest::newRow("28 February") << "28/02/2023" << QDate(2023, 2, 28);
        QTest::newRow("ordinary day") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("short text") << "5/3/2024" << QDate(2024, 3, 5);
        QTest::newRow("31 April") << "31/04/2024" << QDate();
        QTest::newRow("three-digit day") << "100/03/2024" << QDate();
        QTest::newRow("no date") << "abc" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }

    void retornaDataValida() {
        QFETCH(QString, texto);
        QFETCH(QDate, data);
        if (!data.isValid()) {
            QVERIFY_THROWS_EXCEPTION(DueDateError, DueDateRules::RetornaDataValida(texto));
            return;
        }
        QCOMPARE(DueDateRules::RetornaDataValida(texto), QDateTime(data, QTime(0, 0)));
    }

    void ultimoDiaMes_data() {
        QTest::addColumn<QDateTime>("data");
        QTest::addColumn<QDateTime>("ultimo");
        QTest::newRow("leap February keeps the hour") << dia(15, 2, 2024, 10, 30) << dia(29, 2, 2024, 10, 30);
        QTest::newRow("February") << dia(1, 2, 2023) << dia(28, 2, 2023);
        QTest::newRow("already last") << dia(31, 12, 2023, 23, 59) << dia(31, 12, 2023, 23, 59);
        QTest::newRow("April") << dia(30, 4, 2024) << dia(30, 4, 2024);
    }

    // Unlike RetornaDataValida, this knows the real length of February (29/02/2024), and it keeps
    // the time of day.
    void ultimoDiaMes() {
        QFETCH(QDateTime, data);
        QFETCH(QDateTime, ultimo);
        QCOMPARE(DueDateRules::UltimoDiaMes(data), ultimo);
    }

    // The century years cover the full rule: 1900 and 2100 are divisible by 4 but not by 400, and
    // 2000 is divisible by both.
    void validaAnoBisexto_data() {
        QTest::addColumn<int>("ano");
        QTest::addColumn<bool>("bissexto");
        QTest::newRow("1900") << 1900 << false;
        QTest::newRow("2000") << 2000 << true;
        QTest::newRow("2023") << 2023 << false;
        QTest::newRow("2024") << 2024 << true;
        QTest::newRow("2100") << 2100 << false;
    }

    void validaAnoBisexto() {
        QFETCH(int, ano);
        QFETCH(bool, bissexto);
        QCOMPARE(DueDateRules::ValidaAnoBisexto(ano), bissexto);
    }

    void calculaCarencia_data() {
        QTest::addColumn<int>("entidade");
        QTest::addColumn<int>("numCond");
        QTest::addColumn<QDateTime>("calculado");
        QTest::addColumn<QDateTime>("venda");
        QTest::addColumn<QDateTime>("vencimento");

        // A sale within the grace days before its due date is moved one month on: for 10/04 with 7
        // days the window runs from 03/04 to 10/04, both included.
        QTest::newRow("inside the grace days")
            << kEntCarencia7 << 10 << dia(10, 4, 2024) << dia(5, 4, 2024) << dia(10, 5, 2024);
        QTest::newRow("before the grace days")
            << kEntCarencia7 << 10 << dia(10, 4, 2024) << dia(1, 4, 2024) << dia(10, 4, 2024);
        QTest::newRow("first grace day") << kEntCarencia7 << 10 << dia(10, 4, 2024) << dia(3, 4, 2024)
                                         << dia(10, 5, 2024);
        QTest::newRow("on the due day") << kEntCarencia7 << 10 << dia(10, 4, 2024) << dia(10, 4, 2024)
                                        << dia(10, 5, 2024);
        // The due day counts in full: noon is later than the midnight due date but still inside
        // the window.
        QTest::newRow("on the due day at noon")
            << kEntCarencia7 << 10 << dia(10, 4, 2024) << dia(10, 4, 2024, 12, 0) << dia(10, 5, 2024);
        QTest::newRow("after the due day")
            << kEntCarencia7 << 10 << dia(10, 4, 2024) << dia(11, 4, 2024) << dia(10, 4, 2024);
        // The window is set by the condition's day, not by the computed 28/02. Day 30 of February
        // 2025 runs over to 02/03, so the window opens on 25/02 and the next month gives 02/04.
        QTest::newRow("February 30 becomes 2 March")
            << kEntCarencia5 << 30 << dia(28, 2, 2025) << dia(25, 2, 2025) << dia(2, 4, 2025);
        QTest::newRow("before the February window")
            << kEntCarencia5 << 30 << dia(28, 2, 2025) << dia(20, 2, 2025) << dia(28, 2, 2025);
        QTest::newRow("February 29 in a common year")
            << kEntCarencia5 << 29 << dia(28, 2, 2025) << dia(1, 3, 2025) << dia(1, 4, 2025);
        QTest::newRow("February 30 in a leap year")
            << kEntCarencia5 << 30 << dia(29, 2, 2024) << dia(1, 3, 2024) << dia(1, 4, 2024);
        // April has no 31st, so the moved date stops at 30/04.
        QTest::newRow("next month cut to its end")
            << kEntCarencia5 << 31 << dia(31, 3, 2024) << dia(30, 3, 2024) << dia(30, 4, 2024);
        // Even without grace days the result is a plain date at 00:00, so 15:45 is lost.
        QTest::newRow("no grace drops the hour")
            << kEntSemCarencia << 10 << dia(10, 4, 2024, 15, 45) << dia(5, 4, 2024) << dia(10, 4, 2024);
        QTest::newRow("null grace") << kEntCarenciaNula << 10 << dia(10, 4, 2024, 15, 45) << dia(5, 4, 2024)
                                    << dia(10, 4, 2024);
        QTest::newRow("unknown entity") << kEntInexistente << 10 << dia(10, 4, 2024) << dia(5, 4, 2024)
                                        << dia(10, 4, 2024);
        // The February rule applies without grace days too: 29/02/2024 comes back as 28/02/2024.
        QTest::newRow("no grace, 29 February")
            << kEntSemCarencia << 29 << dia(29, 2, 2024) << dia(28, 2, 2024) << dia(28, 2, 2024);
    }

    void calculaCarencia() {
        QFETCH(int, entidade);
        QFETCH(int, numCond);
        QFETCH(QDateTime, calculado);
        QFETCH(QDateTime, venda);
        QFETCH(QDateTime, vencimento);
        QCOMPARE(m_due->CalculaCarencia(calculado, venda, numCond, entidade), vencimento);
        // None of these rows is an error, so a null grace or an unknown entity must leave no
        // occurrence.
        QVERIFY(ocorrencias().isEmpty());
    }

    // A day 31 that a 30-day month lacks is recorded; the computed day is kept for the receivable.
    void calculaCarenciaRecordsImpossibleDay() {
        const QDateTime r = m_due->CalculaCarencia(dia(30, 4, 2024, 9, 0), dia(29, 4, 2024), 31, kEntCarencia7);
        QCOMPARE(r, dia(30, 4, 2024));
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        QCOMPARE(oc[0].tipo, 2);
        QCOMPARE(oc[0].loja, 0);
        QCOMPARE(oc[0].titulo, QStringLiteral("CalculaCarencia"));
        QCOMPARE(oc[0].texto, QStringLiteral("Erro na function CalculaCarencia"));
        QCOMPARE(oc[0].excecao, QStringLiteral("Erro: '31/04/2024' não é uma data válida"));
    }

    // A database failure is recorded as well, after the connection check brought the ERP back.
    void calculaCarenciaRecordsDatabaseFailure() {
        // Closing the connection makes the grace lookup fail. The method must still return the
        // computed date, and the occurrence can only be stored because the connection is opened
        // again within the call.
        erp().close();
        const QDateTime r = m_due->CalculaCarencia(dia(10, 4, 2024), dia(5, 4, 2024), 10, kEntCarencia7);
        QCOMPARE(r, dia(10, 4, 2024));
        QVERIFY(erp().isOpen());
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        QCOMPARE(oc[0].titulo, QStringLiteral("CalculaCarencia"));
        QVERIFY2(oc[0].excecao.startsWith(QStringLiteral("Erro: ")), qPrintable(oc[0].excecao));
    }

    // The holiday lookup leaves its failure to the caller.
    void diaFeriadoPassesDatabaseFailureOn() {
        erp().close();
        QVERIFY_THROWS_EXCEPTION(DueDateError, m_due->DiaFeriado(dia(21, 4, 2024)));
        // Kind 12 looks up holidays while counting, so the same failure passes through
        // CalcDataCondicao.
        QVERIFY_THROWS_EXCEPTION(DueDateError, m_due->CalcDataCondicao(dia(13, 3, 2024), dia(13, 3, 2024), 2, 12, 0));
        QString erro;
        // Nothing in this path reopens the ERP, so the test does it; otherwise the DELETE in the
        // next init would fail. The lookup after it shows that the same object works again.
        QVERIFY2(erp().open(&erro), qPrintable(erro));
        QCOMPARE(m_due->DiaFeriado(dia(21, 4, 2024)), true);
    }

    // Compares the statements character by character, line breaks and parameter names included, so
    // even a change of layout fails here.
    void statementsAsSent() {
        QCOMPARE(DueDates::QryFeriado().join(QLatin1Char('\n')),
                 QStringLiteral("SELECT\n  NUM_DIA,\n  NUM_MES,\n  DES_FERIADO\nFROM\n  TAB_FERIADO\nWHERE\n"
                                "  NUM_DIA = :NUM_DIA\nAND\n  NUM_MES = :NUM_MES"));
        QCOMPARE(DueDates::QryCarencia().join(QLatin1Char('\n')),
                 QStringLiteral("SELECT\n  TAB_ENTIDADE.QTD_DIAS_CARENCIA as Carencia\nFROM TAB_ENTIDADE\nWHERE\n"
                                "  TAB_ENTIDADE.COD_ENTIDADE = :CodEntidade"));
    }
};

QTEST_GUILESS_MAIN(TestDueDates)
#include "TestDueDates.moc"
