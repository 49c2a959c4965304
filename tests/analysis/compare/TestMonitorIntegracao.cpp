// The integration monitor on real databases (MariaDB point of sale, Firebird ERP): the liveness rule of a
// heartbeat, one row per store with its integrator, pending items and the last day's occurrences, a
// point of sale that cannot be reached, readings that see what changed since the last one, and the
// command line's exit codes for a chain's monitoring.

#include "TestMonitorFixture.h"

#include "compare/MonitorCli.h"
#include "compare/MonitorIntegracao.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <ctime>

using MonitorFixture::Cadeia;

namespace {

// Linear search by ERP store code. The pointer points into `linhas`, so it is valid only while
// that list lives; a call on a temporary list works when the result is used within the same
// expression. Null when the store has no row.
const LinhaMonitor* linhaDa(const QList<LinhaMonitor>& linhas, int codLoja) {
    for (const LinhaMonitor& l : linhas)
        if (l.codLoja == codLoja)
            return &l;
    return nullptr;
}

// A privileged local port on which no database listens: the connection is refused at once.
constexpr int portaFechada = 1;

} // namespace

// Qt Test runs initTestCase first, then the slots in declaration order, then cleanupTestCase, and
// all of them share one chain and one session. Tests that change rows or files put them back,
// because later tests count on the starting values: store 30 stopped, store 40 without an
// integrator, store 10 with four pending items.
class TestMonitorIntegracao : public QObject {
    Q_OBJECT

private:
    // Its `inicio` is fixed when the test object is built and every fixture row is dated relative
    // to it. Readings take the current time instead, so the ages they see are a little larger than
    // the fixture's offsets and grow as the run goes on.
    Cadeia m_cadeia;
    // Declared before m_lojas, which is built on *m_sessao and therefore has to go first.
    std::unique_ptr<AnaliseSessao> m_sessao;
    std::unique_ptr<LojasAnalise> m_lojas;

    // Builds a new monitor for each reading but on the same session, so the database connections
    // are reused. An error is only logged; the caller gets whatever rows were filled and notices
    // through its own checks.
    QList<LinhaMonitor> pesquisa(const QDateTime& agora) {
        MonitorIntegracao monitor(*m_sessao, *m_lojas, m_cadeia.pasta);
        QList<LinhaMonitor> linhas;
        const QString erro = monitor.pesquisa(agora, linhas);
        if (!erro.isEmpty())
            qWarning("%s", qPrintable(erro));
        return linhas;
    }

    // Runs the command line in this process, with the program name in front as the first argument,
    // and captures both outputs as strings. An empty `pasta` selects the chain's KORVA.XML folder.
    // Both output strings are replaced on each call, so a second run discards the text of the
    // first.
    int cli(const QStringList& opcoes, QString* saida, QString* erros, const QString& pasta = {}) {
        QString out, err;
        QTextStream s(&out), e(&err);
        const int rc = executaMonitorCli(QStringList{QStringLiteral("Quentara")} + opcoes,
                                         pasta.isEmpty() ? m_cadeia.pasta : pasta, QDateTime::currentDateTime(), s, e);
        s.flush();
        e.flush();
        *saida = out;
        *erros = err;
        return rc;
    }

private slots:
    void initTestCase() {
        // Fixes the default locale, so texts formatted with it do not depend on the machine's
        // settings.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString erro;
        QVERIFY2(m_cadeia.prepara(&erro), qPrintable(erro));
        // Has to follow prepara, which creates the databases and writes the KORVA.XML that the
        // session connects through.
        QVERIFY2(m_cadeia.abreSessao(QStringLiteral("monitor"), m_sessao, m_lojas, &erro), qPrintable(erro));
    }

    // Values are judged against a fixed clock of 15/12/2026 10:00:00, which the test function
    // repeats, so the limits can be tested to the second. A heartbeat 599 s old is live and one of
    // 600 s is stopped. On the future side, 60 s ahead still passes as clock drift, while 180 s
    // ahead is invalid.
    void estadoDaVerificacao_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<int>("estado");
        const QDateTime agora(QDate(2026, 12, 15), QTime(10, 0, 0));
        const int ativo = int(EstadoIntegrador::Ativo), parado = int(EstadoIntegrador::Parado),
                  invalido = int(EstadoIntegrador::Invalido);
        QTest::newRow("vazia") << QVariant() << invalido;
        // Unlike the row before, this variant has a type but holds no value, as a NULL date column
        // can arrive from a driver.
        QTest::newRow("nula") << QVariant(QMetaType(QMetaType::QDateTime)) << invalido;
        QTest::newRow("texto vazio") << QVariant(QString()) << invalido;
        QTest::newRow("texto sem data") << QVariant(QStringLiteral("ontem")) << invalido;
        // Has the shape of a date and time, but February has no day 31, so it must not be turned
        // into a nearby date.
        QTest::newRow("data impossível") << QVariant(QStringLiteral("31/02/2026 10:00:00")) << invalido;
        QTest::newRow("agora") << QVariant(agora) << ativo;
        QTest::newRow("9 min 59 s") << QVariant(agora.addSecs(-599)) << ativo;
        QTest::newRow("10 min exatos") << QVariant(agora.addSecs(-600)) << parado;
        QTest::newRow("11 min") << QVariant(agora.addSecs(-660)) << parado;
        // The two text rows cover both spellings, day first with slashes and year first with
        // dashes. Their ages of 3 min and 1 h fall on either side of the 10 min limit.
        QTest::newRow("texto de 3 min") << QVariant(QStringLiteral("15/12/2026 09:57:00")) << ativo;
        QTest::newRow("texto de 1 h") << QVariant(QStringLiteral("2026-12-15 09:00:00")) << parado;
        // 30/12/1899 is day zero of Delphi's TDateTime. It is a real, very old date, so it counts
        // as stopped and not as invalid.
        QTest::newRow("zero do Delphi") << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << parado;
        QTest::newRow("relógio 1 min adiantado") << QVariant(agora.addSecs(60)) << ativo;
        QTest::newRow("3 min no futuro") << QVariant(agora.addSecs(180)) << invalido;
        QTest::newRow("amanhã") << QVariant(agora.addDays(1)) << invalido;
    }
    void estadoDaVerificacao() {
        QFETCH(QVariant, valor);
        QFETCH(int, estado);
        const QDateTime agora(QDate(2026, 12, 15), QTime(10, 0, 0));
        // The enums are compared as int, which lets the data table use a plain int column. The
        // last argument would receive the time that was read; null means it is not wanted.
        QCOMPARE(int(MonitorIntegracao::estadoDaVerificacao(valor, agora, nullptr)), estado);
    }

    // Where daylight saving starts at midnight (America/Sao_Paulo on 04/11/2018) the local clock has no
    // 00:00 to 00:59: a time of that hour, as the driver hands it over, is still the time the database holds
    // and compares with the local clock as the reading before the jump.
    void verificacaoNaHoraPulada() {
        // A null array means TZ was not set at all, which is restored differently from a TZ set to
        // some value.
        const QByteArray fusoAntes = qgetenv("TZ");
        // A failing QVERIFY or QCOMPARE returns from the function at once, so the zone is restored
        // by a guard. Otherwise the remaining tests would run on São Paulo time.
        const auto restaura = qScopeGuard([&] {
            if (fusoAntes.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", fusoAntes);
            tzset();
        });
        qputenv("TZ", "America/Sao_Paulo");
        // The C library caches the zone; without this call the new TZ might not reach the local
        // time conversions below.
        tzset();
        const QDateTime pulada(QDate(2018, 11, 4), QTime(0, 15)); // invalid as local time
        // Confirms that the zone change took effect. In a zone without this jump 00:15 would exist
        // and the checks below would prove nothing.
        QVERIFY(!pulada.isValid());
        // 00:15 before the jump (UTC-3) is 03:15 UTC, and 01:20 after it (UTC-2) is 03:20 UTC.
        // That is 300 s, inside the 600 s limit. Subtracting the clock faces would give 3900 s and
        // report a stopped integrator.
        const QDateTime agora(QDate(2018, 11, 4), QTime(1, 20)); // 1 h 05 min of clock later, 5 min of time
        QDateTime lida;
        QCOMPARE(int(MonitorIntegracao::estadoDaVerificacao(QVariant(pulada), agora, &lida)),
                 int(EstadoIntegrador::Ativo));
        // The time handed back has to satisfy both views: it prints as the 00:15 stored in the
        // database, yet counts 300 s to `agora`.
        QCOMPARE(lida.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QStringLiteral("04/11/2018 00:15:00"));
        QCOMPARE(lida.secsTo(agora), 300);
        // The same hour arriving as text takes the parsing path and must lead to the same answer.
        QCOMPARE(int(MonitorIntegracao::estadoDaVerificacao(QVariant(QStringLiteral("04/11/2018 00:15:00")), agora,
                                                            nullptr)),
                 int(EstadoIntegrador::Ativo));
    }

    // The first test to read the databases, so it sees the chain exactly as prepara left it. Rows
    // are expected in ascending order of ERP store code.
    void umaLinhaPorLoja() {
        const QList<LinhaMonitor> linhas = pesquisa(QDateTime::currentDateTime());
        QCOMPARE(linhas.size(), 4);
        QCOMPARE(linhas.at(0).codLoja, 10);
        QCOMPARE(linhas.at(3).codLoja, 40);

        const LinhaMonitor& centro = linhas.at(0);
        QCOMPARE(centro.lojaFrente, 1);
        QCOMPARE(centro.desLoja, QStringLiteral("Centro"));
        QCOMPARE(int(centro.estado), int(EstadoIntegrador::Ativo));
        QCOMPARE(centro.maquina, QStringLiteral("CAIXA-CENTRO"));
        QCOMPARE(centro.usuario, QStringLiteral("varno"));
        QCOMPARE(centro.ip, QStringLiteral("10.0.10.5"));
        QCOMPARE(centro.pasta, QStringLiteral("/opt/varno/loja10/"));
        // The heartbeat was written as 120 s before `inicio`, so the age cannot be lower. The
        // upper bound leaves a minute for the setup and keeps the "2 min" text checked below true.
        QVERIFY2(centro.idadeSegundos >= 120 && centro.idadeSegundos < 180,
                 qPrintable(QString::number(centro.idadeSegundos)));
        // Two coupons (flag 0 and empty) and both halves of the register session; neither the read
        // coupon nor tomorrow's.
        QCOMPARE(int(centro.pendencias), int(EstadoPendencias::Lidas));
        QCOMPARE(centro.qtdPendentes, 4);
        // The oldest item is the opening of the register session, four hours back, not the coupon
        // of three hours. Compared in whole seconds, so that milliseconds lost in storage do not
        // matter.
        QCOMPARE(centro.maisAntigoPendente.toSecsSinceEpoch(), m_cadeia.inicio.addSecs(-4 * 3600).toSecsSinceEpoch());
        // Maps occurrence type to count. Type 2 from 1 h ago and type 1 from 23 h ago are counted;
        // the second type 2, from 25 h ago, is outside the window.
        QCOMPARE(centro.ocorrencias24h, (QMap<int, int>{{1, 1}, {2, 1}}));

        const LinhaMonitor& norte = linhas.at(1);
        QCOMPARE(int(norte.estado), int(EstadoIntegrador::Ativo));
        QCOMPARE(norte.qtdPendentes, 0);
        // With nothing pending there is no oldest item, which shows as an invalid date.
        QVERIFY(!norte.maisAntigoPendente.isValid());
        QCOMPARE(norte.ocorrencias24h, (QMap<int, int>{{4, 1}}));

        const LinhaMonitor& sul = linhas.at(2);
        QCOMPARE(int(sul.estado), int(EstadoIntegrador::Parado));
        QVERIFY(sul.idadeSegundos >= 15 * 60);
        QCOMPARE(sul.maquina, QStringLiteral("CAIXA-SUL"));

        const LinhaMonitor& praia = linhas.at(3);
        QCOMPARE(int(praia.estado), int(EstadoIntegrador::SemInstancia));
        QVERIFY(praia.maquina.isEmpty());
        // -1 marks a store without a heartbeat, since 0 would read as one written just now.
        QCOMPARE(praia.idadeSegundos, qint64(-1));
        QVERIFY(praia.ocorrencias24h.isEmpty());

        const QStringList textos = MonitorIntegracao::textos(centro);
        // Texts and column titles are matched by position, so a new column has to be added to
        // both. The indexes used below depend on that order too.
        QCOMPARE(textos.size(), MonitorIntegracao::titulos().size());
        QCOMPARE(textos.mid(0, 3), (QStringList{"10", "Centro", "Ativo"}));
        QCOMPARE(textos.at(4), QStringLiteral("2 min"));
        QCOMPARE(textos.at(9), QStringLiteral("4"));
        // The last five columns are counts by occurrence type. Store 10's types 1 and 2, one each,
        // land in columns 12 and 13.
        QCOMPARE(textos.mid(11), (QStringList{"0", "1", "1", "0", "0"}));
        QCOMPARE(MonitorIntegracao::textos(praia).at(2), QStringLiteral("Sem integrador"));
    }

    // A heartbeat that is empty or could not have been written is never taken as a live integrator.
    void verificacaoNoBanco_data() {
        QTest::addColumn<QVariant>("verificacao");
        QTest::addColumn<int>("estado");
        // Taken once, before the first row runs, so the real ages at reading time are slightly
        // larger. The row at exactly 600 s can only move further into the stopped range, and the
        // one at 60 s has nine minutes to spare.
        const QDateTime agora = QDateTime::currentDateTime();
        QTest::newRow("nula") << QVariant(QMetaType(QMetaType::QDateTime)) << int(EstadoIntegrador::Invalido);
        QTest::newRow("no ano que vem") << QVariant(agora.addYears(1)) << int(EstadoIntegrador::Invalido);
        QTest::newRow("há 1 min") << QVariant(agora.addSecs(-60)) << int(EstadoIntegrador::Ativo);
        QTest::newRow("há 10 min") << QVariant(agora.addSecs(-600)) << int(EstadoIntegrador::Parado);
        QTest::newRow("em 1900") << QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0)))
                                 << int(EstadoIntegrador::Parado);
    }
    void verificacaoNoBanco() {
        QFETCH(QVariant, verificacao);
        QFETCH(int, estado);
        QVERIFY(m_cadeia.verificacao(30, verificacao));
        const QList<LinhaMonitor> linhas = pesquisa(QDateTime::currentDateTime());
        // Put back before anything is compared: a failed comparison leaves the function, and the
        // next rows and tests need store 30 at its 15 minutes.
        QVERIFY(m_cadeia.verificacao(30, m_cadeia.inicio.addSecs(-15 * 60)));
        QCOMPARE(int(linhaDa(linhas, 30)->estado), estado);
        if (estado == int(EstadoIntegrador::Invalido)) {
            QCOMPARE(MonitorIntegracao::textos(*linhaDa(linhas, 30)).at(2), QStringLiteral("Verificação inválida"));
            QVERIFY(!linhaDa(linhas, 30)->integradorAtivo());
        }
    }

    // Every reading sees what the integrators wrote since the one before, on the same connections.
    void novaLeituraVeMudancas() {
        // The temporary list lives until the end of this statement, so the pointer into it is
        // still valid when `estado` is read.
        QCOMPARE(int(linhaDa(pesquisa(QDateTime::currentDateTime()), 30)->estado), int(EstadoIntegrador::Parado));
        // These writes go through the test's own connections, while the readings use the
        // session's. A reading that kept an old transaction snapshot open could miss them.
        QVERIFY(m_cadeia.verificacao(30, QDateTime::currentDateTime()));
        QVERIFY(m_cadeia.cupom(2, QDateTime::currentDateTime().addSecs(-60), 0));
        QVERIFY(m_cadeia.ocorrencia(20, QDateTime::currentDateTime(), 4, QStringLiteral("Nova"), QStringLiteral("x")));
        const QList<LinhaMonitor> linhas = pesquisa(QDateTime::currentDateTime());
        QCOMPARE(int(linhaDa(linhas, 30)->estado), int(EstadoIntegrador::Ativo));
        QCOMPARE(linhaDa(linhas, 20)->qtdPendentes, 1);
        // One occurrence of type 4 from prepara, two hours before the start, plus the new one.
        QCOMPARE(linhaDa(linhas, 20)->ocorrencias24h.value(4), 2);
        QVERIFY(m_cadeia.verificacao(30, m_cadeia.inicio.addSecs(-15 * 60)));
        // Store 2's original coupon already had LV = 1, so marking all of its coupons as read
        // restores the starting state of nothing pending.
        QVERIFY(MonitorFixture::exec(Cadeia::pos(), QStringLiteral("UPDATE cupom SET LV = 1 WHERE NUMERO_LOJA = 2")));
        QVERIFY(MonitorFixture::exec(Cadeia::erp(),
                                     QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Nova'")));
    }

    // A store with a point of sale of its own that does not answer shows so in its row; the others fill.
    void frenteInacessivel() {
        const TestSupport::ServerInfo maria = *TestSupport::mariaDbServer();
        // The monitor looks for this optional file beside KORVA.XML. Its sections are named after
        // ERP store codes, not point-of-sale ones.
        const QString ini = QDir(m_cadeia.pasta).filePath(MonitorIntegracao::nomeArquivoFrentes());
        QFile arquivo(ini);
        QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Text));
        // Four cases: store 20 points to a port that refuses, store 10 to the chain's real
        // database, store 30 has an empty database name, and [Lixo] names no store. No section
        // gives a login, yet store 10 must still be read.
        arquivo.write(QStringLiteral("; point-of-sale databases of single stores\n"
                                     "[Loja20]\nServidor=127.0.0.1\nPorta=%1\nBanco=zanthus\n"
                                     "[Loja10]\nServidor=%2\nPorta=%3\nBanco=%4\n"
                                     "[Loja30]\nServidor=127.0.0.1\nBanco=\n"
                                     "[Lixo]\nServidor=x\n")
                          .arg(portaFechada)
                          .arg(maria.host)
                          .arg(maria.port)
                          .arg(m_cadeia.posDb)
                          .toUtf8());
        // Closed before the reading, so that the buffered text is on disk when the monitor opens
        // the file.
        arquivo.close();
        const QList<LinhaMonitor> linhas = pesquisa(QDateTime::currentDateTime());
        // Removed right after the reading and ahead of the checks, so a failed one cannot leave
        // store 20 unreachable for the tests that follow.
        QFile::remove(ini);

        QCOMPARE(linhas.size(), 4);
        const LinhaMonitor* norte = linhaDa(linhas, 20);
        QCOMPARE(int(norte->pendencias), int(EstadoPendencias::Inacessivel));
        QVERIFY2(!norte->erroFrente.isEmpty(), "the reason is kept for the tooltip");
        // The connection error is shown to the user, so it must not contain the server's password.
        QVERIFY(!norte->erroFrente.contains(maria.password));
        QCOMPARE(MonitorIntegracao::textos(*norte).at(9), QStringLiteral("inacessível"));
        // The rest of the row and the other rows are read as always.
        QCOMPARE(int(norte->estado), int(EstadoIntegrador::Ativo));
        QCOMPARE(norte->ocorrencias24h.value(4), 1);
        // Its own database (the same server here), and the shared connection for the incomplete section.
        QCOMPARE(int(linhaDa(linhas, 10)->pendencias), int(EstadoPendencias::Lidas));
        QCOMPARE(linhaDa(linhas, 10)->qtdPendentes, 4);
        QCOMPARE(int(linhaDa(linhas, 30)->pendencias), int(EstadoPendencias::Lidas));
        QCOMPARE(int(linhaDa(linhas, 40)->pendencias), int(EstadoPendencias::Lidas));
    }

    // The list for a single store has no 24-hour window: the "Antiga" occurrence of 25 h ago, left
    // out of the row's counts, appears here. The newest comes first, and an empty string returned
    // means success.
    void ocorrenciasDaLoja() {
        MonitorIntegracao monitor(*m_sessao, *m_lojas, m_cadeia.pasta);
        QList<OcorrenciaMonitor> ocorrencias;
        QCOMPARE(monitor.ocorrenciasDaLoja(10, ocorrencias), QString());
        QCOMPARE(ocorrencias.size(), 3);
        QCOMPARE(ocorrencias.at(0).titulo, QStringLiteral("ProcessaItens"));
        QCOMPARE(ocorrencias.at(0).excecao, QStringLiteral("Erro: lock conflict on no wait transaction"));
        QCOMPARE(ocorrencias.at(0).texto, QStringLiteral("Erro na procedure ProcessaItens"));
        QCOMPARE(ocorrencias.at(0).tipo, 2);
        QCOMPARE(ocorrencias.at(0).cupom, 123);
        QCOMPARE(ocorrencias.at(1).titulo, QStringLiteral("Início de dia"));
        QCOMPARE(ocorrencias.at(2).titulo, QStringLiteral("Antiga"));
        QVERIFY(ocorrencias.at(0).data > ocorrencias.at(1).data && ocorrencias.at(1).data > ocorrencias.at(2).data);
        // The third argument limits the number of rows. The list still holds three entries from
        // the call before, so a size of 2 also shows that it is replaced and not appended to.
        QCOMPARE(monitor.ocorrenciasDaLoja(10, ocorrencias, 2), QString());
        QCOMPARE(ocorrencias.size(), 2);
        QCOMPARE(monitor.ocorrenciasDaLoja(40, ocorrencias), QString());
        // A store without occurrences is no error and must clear the two entries left in the list.
        QVERIFY(ocorrencias.isEmpty());
    }

    // Exit code 1 means that at least one store has an alert, 2 that the options were wrong.
    // `saida` lists fragments that must all appear in the output, `erro` one that must appear in
    // the error text.
    void linhaDeComando_data() {
        QTest::addColumn<QStringList>("opcoes");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QStringList>("saida");
        QTest::addColumn<QString>("erro");
        QTest::newRow("integrador parado e loja sem integrador")
            << QStringList{"--monitor"} << 1
            << QStringList{"ALERTA loja 30: Parado", "ALERTA loja 40: Sem integrador", "Lojas com alerta: 2 de 4",
                           "CAIXA-NORTE"}
            << QString();
        // The limit is in minutes. Store 10's oldest item has waited about 240, over 60, so it
        // joins stores 30 and 40 and makes three alerts. With 600 in the next row only those two
        // remain.
        QTest::newRow("pendente mais antigo que o limite")
            << QStringList{"--monitor", "--atraso-max", "60"} << 1
            << QStringList{"ALERTA loja 10: pendente desde", "Lojas com alerta: 3 de 4"} << QString();
        QTest::newRow("limite não alcançado") << QStringList{"--monitor", "--atraso-max", "600"} << 1
                                              << QStringList{"Lojas com alerta: 2 de 4"} << QString();
        QTest::newRow("opção desconhecida") << QStringList{"--monitor", "--lojas", "1"} << 2 << QStringList{}
                                            << QStringLiteral("Opção desconhecida: --lojas");
        QTest::newRow("limite sem valor") << QStringList{"--monitor", "--atraso-max"} << 2 << QStringList{}
                                          << QStringLiteral("Falta o valor de --atraso-max.");
        QTest::newRow("limite negativo") << QStringList{"--monitor", "--atraso-max", "-5"} << 2 << QStringList{}
                                         << QStringLiteral("Valor inválido em --atraso-max");
        QTest::newRow("limite não numérico") << QStringList{"--monitor", "--atraso-max", "dez"} << 2 << QStringList{}
                                             << QStringLiteral("Valor inválido em --atraso-max");
    }
    void linhaDeComando() {
        QFETCH(QStringList, opcoes);
        QFETCH(int, codigo);
        QFETCH(QStringList, saida);
        QFETCH(QString, erro);
        QString out, err;
        QCOMPARE(cli(opcoes, &out, &err), codigo);
        for (const QString& trecho : saida)
            QVERIFY2(out.contains(trecho), qPrintable(out));
        QVERIFY2(err.contains(erro), qPrintable(err));
    }

    // Every store live and nothing waiting too long: exit 0; the CSV file holds every row.
    void linhaDeComandoTudoCerto() {
        QVERIFY(m_cadeia.verificacao(30, QDateTime::currentDateTime().addSecs(-60)));
        // Gives store 40 an integrator for this test. The semicolon in the machine name is also
        // the CSV separator, which forces the field to be quoted.
        QVERIFY(m_cadeia.instancia(40, QDateTime::currentDateTime(), QStringLiteral("CAIXA;PRAIA")));
        const QString csv = m_cadeia.dir.filePath(QStringLiteral("monitor.csv"));
        QString out, err;
        // About 240 minutes of waiting is under the limit of 300 and all four integrators are
        // live, so no alert is left.
        const int rc = cli({QStringLiteral("--monitor"), QStringLiteral("--csv"), csv, QStringLiteral("--atraso-max"),
                            QStringLiteral("300")},
                           &out, &err);
        // The same chain with a limit of 30 minutes: only the waiting time can raise the alert
        // now.
        const int rcAtrasado =
            cli({QStringLiteral("--monitor"), QStringLiteral("--atraso-max"), QStringLiteral("30")}, &out, &err);
        // The stopped store 30 and the missing integrator of store 40 are restored before the exit
        // codes are compared, since a failed comparison would skip the restoring.
        QVERIFY(m_cadeia.verificacao(30, m_cadeia.inicio.addSecs(-15 * 60)));
        QVERIFY(MonitorFixture::exec(Cadeia::erp(),
                                     QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = 40")));
        QCOMPARE(rc, 0);
        QCOMPARE(rcAtrasado, 1);
        QFile arquivo(csv);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        const QStringList linhas = QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header and one row for each of the four stores.
        QCOMPARE(linhas.size(), 5);
        QVERIFY(linhas.at(0).startsWith(QStringLiteral("Loja;Nome;Integrador;Última verificação;Há;Máquina")));
        QVERIFY2(linhas.at(1).startsWith(QStringLiteral("10;Centro;Ativo;")), qPrintable(linhas.at(1)));
        QVERIFY2(linhas.at(4).contains(QStringLiteral(";\"CAIXA;PRAIA\";")), qPrintable(linhas.at(4)));
    }

    void linhaDeComandoSemConfiguracao() {
        QTemporaryDir vazia;
        QString out, err;
        // An empty folder has no KORVA.XML. Exit code 3 keeps a missing configuration apart from
        // alerts (1) and wrong options (2), so a scheduled job can tell them apart.
        QCOMPARE(cli({QStringLiteral("--monitor")}, &out, &err, vazia.path()), 3);
        QVERIFY2(err.contains(QStringLiteral("KORVA.XML não encontrado")), qPrintable(err));
    }

    void cleanupTestCase() {
        // The order matters: the store list was built on the session, and the test's own
        // connections close last. Left to the destructors, both objects would outlive
        // Cadeia::fecha.
        m_lojas.reset();
        m_sessao.reset();
        Cadeia::fecha();
    }
};

// Runs on a QCoreApplication without a display, which is enough for loading the SQL driver
// plugins.
QTEST_GUILESS_MAIN(TestMonitorIntegracao)
#include "TestMonitorIntegracao.moc"
