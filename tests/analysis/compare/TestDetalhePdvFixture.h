#pragma once
// A small hand-made day for the PDV detail: point-of-sale store 1 is ERP store 10 (same CNPJ). PDV 1 on
// DIA sold coupons 1 to 12, each posted in the ERP with its items and payments, except that coupon 5 lost
// one item row in the ERP. Coupon 99 exists in the ERP only. Store 2/20 sold nothing that day.

#include "TestSupport.h"

#include "compare/AnaliseKorva.h"
#include "compare/AnaliseSessao.h"
#include "config/KorvaConfig.h"

#include <QDate>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace DetalheFixture {

inline const QDate DIA(2026, 5, 11);
constexpr int LOJA_FRENTE = 1, LOJA_ERP = 10, PDV = 1, CUPONS = 12, CUPOM_DANIFICADO = 5, CUPOM_SO_ERP = 99;

// Items of coupon n: 10,00 and n,25; paid with 50,00 and the change in cents.
inline double totalCupom(int n) {
    return 10.00 + n + 0.25;
}

inline bool exec(const QString& conexao, const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(QSqlDatabase::database(conexao));
    if (!q.prepare(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

inline bool erpItem(int cupom, int seq, double valor) {
    return exec(QStringLiteral("f_erp"),
                QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                               "NUM_SEQ_ITEM, COD_EAN, VAL_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO_FISC, QTD_TOTAL_PRODUTO) "
                               "VALUES (?, ?, ?, ?, ?, '789', ?, ?, 1)"),
                {LOJA_ERP, DIA, PDV, cupom, seq, valor, valor});
}

// Fills both databases; the connections "f_pos" and "f_erp" are closed again before it returns.
inline bool preenche(const QString& posDb, const QString& erpFile, QString* erro) {
    if (!TestSupport::openMariaDb(QStringLiteral("f_pos"), posDb, erro).isOpen() ||
        !TestSupport::openFirebird(QStringLiteral("f_erp"), erpFile, false, erro).isOpen())
        return false;
    bool ok = exec(QStringLiteral("f_pos"), QStringLiteral("INSERT INTO controle.pf_loja VALUES "
                                                           "(1, '12.345.678/0001-95', 'Loja Um Ltda', 'Loja Um'),"
                                                           "(2, '98.765.432/0001-10', 'Loja Dois Ltda', 'Loja Dois')"));
    ok = ok && exec(QStringLiteral("f_erp"), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES "
                                                            "(10, '12345678000195')"));
    ok = ok && exec(QStringLiteral("f_erp"), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES "
                                                            "(20, '98765432000110')"));
    for (int n = 1; ok && n <= CUPONS; ++n) {
        const double total = totalCupom(n);
        const int troco = int(qRound((50.00 - total) * 100));
        ok = exec(QStringLiteral("f_pos"),
                  QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, TIPO_OPERACAO, dataproc, nroloja, "
                                 "NroCupom, FlagFimCupom, tipooperacao) VALUES (?, ?, ?, ?, 'VENDA', ?, ?, ?, 1, 1)"),
                  {DIA.startOfDay(), LOJA_FRENTE, PDV, n, DIA, LOJA_FRENTE, n});
        for (double v : {10.00, n + 0.25})
            ok = ok && exec(QStringLiteral("f_pos"),
                            QStringLiteral("INSERT INTO itens (DataProc, nroloja, Pdv, NroCupom, codigo, valor, "
                                           "Estornado) VALUES (?, ?, ?, ?, '789', ?, 0)"),
                            {DIA, LOJA_FRENTE, PDV, n, v});
        ok = ok && exec(QStringLiteral("f_pos"),
                        QStringLiteral("INSERT INTO fpagtoCupom (dataproc, nroloja, pdv, nrocupom, finalizadora, "
                                       "Valor, troco) VALUES (?, ?, ?, ?, 1, 50.00, ?)"),
                        {DIA, LOJA_FRENTE, PDV, n, troco});
        ok = ok && erpItem(n, 1, 10.00);
        if (n != CUPOM_DANIFICADO)
            ok = ok && erpItem(n, 2, n + 0.25);
        ok = ok && exec(QStringLiteral("f_erp"),
                        QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, "
                                       "NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO, "
                                       "COD_TIPO) VALUES (?, ?, ?, ?, 1, 1, 50.00, ?, 3)"),
                        {LOJA_ERP, DIA, PDV, n, troco / 100.0});
    }
    ok = ok && erpItem(CUPOM_SO_ERP, 1, 3.00);
    QSqlDatabase::database(QStringLiteral("f_pos")).close();
    QSqlDatabase::database(QStringLiteral("f_erp")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("f_pos"));
    QSqlDatabase::removeDatabase(QStringLiteral("f_erp"));
    if (!ok)
        *erro = QStringLiteral("fixture rows not written (see the warnings)");
    return ok;
}

// KORVA.XML in `pasta` for both programs, MySQL point of sale and embedded Firebird ERP.
inline bool escreveKorva(const QString& pasta, const QString& posDb, const QString& erpFile, QString* erro) {
    QDir().mkpath(pasta);
    return KorvaConfig::write(pasta + QStringLiteral("/KORVA.XML"), TestSupport::analysisKorvaValues(erpFile, posDb),
                              erro);
}

// Fresh databases filled with the day, and KORVA.XML for them in `pasta`. The ERP file's path goes to
// `erpFile` when asked for.
inline bool criaDia(const QString& pasta, QString* erro, QString* erpFile = nullptr) {
    const QString posDb = TestSupport::freshPosDatabase(erro);
    const QString erp = posDb.isEmpty() ? QString() : TestSupport::freshErpDatabase(erro);
    if (erp.isEmpty() || !preenche(posDb, erp, erro) || !escreveKorva(pasta, posDb, erp, erro))
        return false;
    if (erpFile)
        *erpFile = erp;
    return true;
}

// Connects a session through KORVA.XML in `pasta`; empty on success.
inline QString conecta(AnaliseSessao& sessao, const QString& pasta) {
    KorvaAnalise korva;
    QString erro = PR_CarregaKorva(pasta, korva);
    if (erro.isEmpty())
        erro = sessao.PR_ConectaBancos(korva);
    if (erro.isEmpty())
        erro = sessao.PR_MontaQuerys(korva);
    return erro;
}

} // namespace DetalheFixture
