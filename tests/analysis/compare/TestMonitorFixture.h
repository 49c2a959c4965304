#pragma once
// A chain of four stores for the integration monitor. Point-of-sale stores 1 to 4 are ERP stores 10 to 40
// (same CNPJ). Stores 10 and 20 have live integrators, store 30 one whose heartbeat stopped 15 minutes ago,
// store 40 none. Store 1 has four items pending on the point of sale (the oldest four hours old), store 2
// nothing. Store 10 had two occurrences in the last day and one before it; store 20 one.

#include "TestDetalhePdvFixture.h"
#include "TestSupport.h"

#include "compare/AnaliseKorva.h"
#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "config/KorvaConfig.h"

#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace MonitorFixture {

using DetalheFixture::exec;

// The databases, the KORVA.XML folder and the test's own connections "m_pos" and "m_erp".
struct Cadeia {
    QTemporaryDir dir;
    QString posDb, erpFile, pasta;
    QDateTime inicio = QDateTime::currentDateTime();

    static QString erp() { return QStringLiteral("m_erp"); }
    static QString pos() { return QStringLiteral("m_pos"); }

    bool instancia(int loja, const QVariant& verificacao, const QString& maquina) {
        return exec(erp(),
                    QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, NUM_TIPO_FRENTE, DES_MAQUINA, "
                                   "HRA_ULT_VERIFICACAO, DTA_CADASTRO, DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO) "
                                   "VALUES (?, 6, ?, ?, ?, ?, ?, 'varno')"),
                    {loja, maquina, verificacao, inicio.date(), QStringLiteral("/opt/varno/loja%1/").arg(loja),
                     QStringLiteral("10.0.%1.5").arg(loja)});
    }
    bool verificacao(int loja, const QVariant& quando) {
        return exec(erp(), QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = ? WHERE COD_LOJA = ?"),
                    {quando, loja});
    }
    bool ocorrencia(int loja, const QDateTime& quando, int tipo, const QString& titulo, const QString& excecao) {
        return exec(erp(),
                    QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (NUM_OCORRENCIA, COD_LOJA, DTA_OCORRENCIA, "
                                   "DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, "
                                   "DES_SQL, NUM_TIPO) VALUES (GEN_ID(GEN_TAB_OCORRENCIA_ONLINE, 1), ?, ?, ?, 1, "
                                   "123, ?, ?, 'Erro na procedure ProcessaItens', 'Ultimo ponto depuração: 7 - ', ?)"),
                    {loja, quando, quando.date(), titulo, excecao, tipo});
    }
    bool cupom(int loja, const QDateTime& quando, const QVariant& lv) {
        return exec(pos(),
                    QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, TIPO_OPERACAO, LV) "
                                   "VALUES (?, ?, 1, 1, 'VENDA', ?)"),
                    {quando, loja, lv});
    }

    bool prepara(QString* erro) {
        posDb = TestSupport::freshPosDatabase(erro);
        erpFile = TestSupport::freshErpDatabase(erro);
        if (posDb.isEmpty() || erpFile.isEmpty())
            return false;
        if (!TestSupport::openMariaDb(pos(), posDb, erro).isOpen() ||
            !TestSupport::openFirebird(erp(), erpFile, false, erro).isOpen())
            return false;
        bool ok = exec(pos(), QStringLiteral("INSERT INTO controle.pf_loja VALUES "
                                             "(1, '11.111.111/0001-11', 'Loja Centro Ltda', 'Centro'),"
                                             "(2, '22.222.222/0001-22', 'Loja Norte Ltda', 'Norte'),"
                                             "(3, '33.333.333/0001-33', 'Loja Sul Ltda', 'Sul'),"
                                             "(4, '44.444.444/0001-44', 'Loja Praia Ltda', 'Praia')"));
        for (int i = 1; i <= 4; ++i)
            ok = ok && exec(erp(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES (?, ?)"),
                            {i * 10, QString(14, QLatin1Char('0' + i)).replace(8, 4, QStringLiteral("0001"))});
        ok = ok && instancia(10, inicio.addSecs(-120), QStringLiteral("CAIXA-CENTRO"));
        ok = ok && instancia(20, inicio.addSecs(-30), QStringLiteral("CAIXA-NORTE"));
        ok = ok && instancia(30, inicio.addSecs(-15 * 60), QStringLiteral("CAIXA-SUL"));
        ok = ok && ocorrencia(10, inicio.addSecs(-3600), 2, QStringLiteral("ProcessaItens"),
                              QStringLiteral("Erro: lock conflict on no wait transaction"));
        ok = ok && ocorrencia(10, inicio.addSecs(-23 * 3600), 1, QStringLiteral("Início de dia"),
                              QStringLiteral("PDV 3 sem início de dia"));
        ok = ok && ocorrencia(10, inicio.addSecs(-25 * 3600), 2, QStringLiteral("Antiga"), QStringLiteral("ontem"));
        ok = ok && ocorrencia(20, inicio.addSecs(-2 * 3600), 4, QStringLiteral("Cupom sem itens"),
                              QStringLiteral("Cupom 77 sem itens na frente"));
        // Store 1: a pending coupon, one with an empty flag, a read one and one dated tomorrow (not yet
        // listed by the integrator); a register session pending twice (opening and closing).
        ok = ok && cupom(1, inicio.addSecs(-3 * 3600), 0);
        ok = ok && cupom(1, inicio.addSecs(-3600), QVariant(QMetaType(QMetaType::Int)));
        ok = ok && cupom(1, inicio.addSecs(-5 * 3600), 1);
        ok = ok && cupom(1, inicio.addDays(1), 0);
        ok = ok && exec(pos(),
                        QStringLiteral("INSERT INTO cupom_nao_fiscal (TIPO_OPERACAO, DATA, NUMERO_LOJA, PDV, "
                                       "CUPOM, CUPOM_FECHAMENTO, DATA_FECHAMENTO, LV, LV_FECHAMENTO) "
                                       "VALUES ('CAIXA', ?, 1, 1, 10, 11, ?, 0, 0)"),
                        {inicio.addSecs(-4 * 3600), inicio.addSecs(-3600)});
        // Store 2: everything read.
        ok = ok && cupom(2, inicio.addSecs(-3600), 1);
        if (!ok) {
            *erro = QStringLiteral("filling the chain failed (see the warnings)");
            return false;
        }

        pasta = dir.filePath(QStringLiteral("korva"));
        return DetalheFixture::escreveKorva(pasta, posDb, erpFile, erro);
    }

    // A session of the analysis program on the chain, as the window opens it.
    bool abreSessao(const QString& prefixo, std::unique_ptr<AnaliseSessao>& sessao,
                    std::unique_ptr<LojasAnalise>& lojas, QString* erro) {
        sessao = std::make_unique<AnaliseSessao>(prefixo);
        *erro = DetalheFixture::conecta(*sessao, pasta);
        if (!erro->isEmpty())
            return false;
        lojas = std::make_unique<LojasAnalise>(*sessao);
        *erro = lojas->abre();
        return erro->isEmpty();
    }

    // The test's own connections go last, after every session that used the same databases.
    static void fecha() {
        for (const QString& nome : {pos(), erp()}) {
            QSqlDatabase::database(nome).close();
            QSqlDatabase::removeDatabase(nome);
        }
    }
};

} // namespace MonitorFixture
