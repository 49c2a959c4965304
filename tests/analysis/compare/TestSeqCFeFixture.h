#pragma once
// A small point of sale (MariaDB) and ERP (Firebird) for the CF-e sequence check, shared by the core and the
// window tests. Store 1 (ERP 10) issues CF-e from two SAT devices; store 2 (ERP 20) has one PDV flagged for
// NFC-e, so its emitters are NFC-e series. The documents of SAT 900001111 cover every case the screen tells
// apart: a matching sale, a number missing in the ERP, a different key, a cancelled sale with its
// cancellation document, a number written twice with different status, and (for the limit on scheduling)
// a run of plain sales.

#include "TestSupport.h"

#include "compare/AnaliseKorva.h"
#include "compare/AnaliseSessao.h"
#include "config/KorvaConfig.h"

#include <QDate>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace FixtureCFe {

inline const QDate D1(2026, 4, 6);
inline const QDate D2(2026, 4, 7);
inline const QString kSat1 = QStringLiteral("900001111");
inline const QString kSat2 = QStringLiteral("900002222");
// Documents 5101.. of SAT 1 on day 2: sales matched in the ERP, for the scheduling limit.
inline constexpr int kVendasSerie = 12;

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

// A 44-digit access key: state, month, CNPJ and model, then the emitter from position 23, then the number.
inline QString chave(const QString& emissor, int numero, const QString& cnpj = QStringLiteral("12345678000195")) {
    QString k = QStringLiteral("3526") + cnpj.left(14) + QStringLiteral("5900") + emissor;
    k += QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0'));
    return k.leftJustified(44, QLatin1Char('7'), true);
}

inline bool cupomPos(int loja, const QDate& dia, int pdv, int coo, int tipo, int cupcancel) {
    return exec(QStringLiteral("f_pos"),
                QStringLiteral("INSERT INTO cupom (dataproc, nroloja, PDV, NroCupom, FlagFimCupom, tipooperacao, "
                               "cupcancel) VALUES (?, ?, ?, ?, 1, ?, ?)"),
                {dia, loja, pdv, coo, tipo, cupcancel});
}

inline bool nfce(int loja, const QDate& dia, int pdv, int coo, const QString& chaveNfe, int numero, int status) {
    return exec(QStringLiteral("f_pos"),
                QStringLiteral("INSERT INTO nfce (dataproc, nroloja, pdv, nrocupom, chave_nfe, numero_nfe, status) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {dia, loja, pdv, coo, chaveNfe, numero, status});
}

inline bool seqErp(int loja, const QDate& dia, int pdv, int seq, const QString& cancelado, int numero,
                   const QString& emissor, const QString& chaveCfe) {
    return exec(QStringLiteral("f_erp"),
                QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, "
                               "NUM_CFE, NUM_SERIE_SAT, NUM_CHAVE_CFE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {loja, dia, pdv, seq, cancelado, numero, emissor, chaveCfe});
}

// Fills both databases, opened as connections "f_pos" and "f_erp". Empty on success.
inline QString carrega(const QString& posDb, const QString& erpFile) {
    QString erro;
    if (!TestSupport::openMariaDb(QStringLiteral("f_pos"), posDb, &erro).isOpen())
        return erro;
    if (!TestSupport::openFirebird(QStringLiteral("f_erp"), erpFile, false, &erro).isOpen())
        return erro;
    bool ok = exec(QStringLiteral("f_pos"), QStringLiteral("INSERT INTO controle.pf_loja VALUES "
                                                           "(1, '12.345.678/0001-95', 'Loja Um Ltda', 'Loja Um'),"
                                                           "(2, '98.765.432/0001-10', 'Loja Dois Ltda', 'Loja Dois')"));
    ok = ok && exec(QStringLiteral("f_erp"), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES "
                                                            "(10, '12345678000195')"));
    ok = ok && exec(QStringLiteral("f_erp"), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES "
                                                            "(20, '98765432000110')"));
    ok = ok && exec(QStringLiteral("f_erp"),
                    QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE) VALUES (10, 1, 'N')"));
    ok = ok && exec(QStringLiteral("f_erp"),
                    QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE) VALUES (20, 1, 'N')"));
    ok = ok && exec(QStringLiteral("f_erp"),
                    QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE) VALUES (20, 2, 'S')"));

    // Store 1, SAT 1, day 1.
    ok = ok && cupomPos(1, D1, 1, 101, 1, 0) && nfce(1, D1, 1, 101, chave(kSat1, 5001), 5001, 1) &&
         seqErp(10, D1, 1, 101, QStringLiteral("N"), 5001, kSat1, chave(kSat1, 5001));
    // Never registered in the ERP.
    ok = ok && cupomPos(1, D1, 1, 102, 1, 0) && nfce(1, D1, 1, 102, chave(kSat1, 5002), 5002, 1);
    // The ERP holds another key for the number.
    ok = ok && cupomPos(1, D1, 1, 103, 1, 0) && nfce(1, D1, 1, 103, chave(kSat1, 5003), 5003, 1) &&
         seqErp(10, D1, 1, 103, QStringLiteral("N"), 5003, kSat1, chave(kSat1, 9999));
    // Sale 104 cancelled by coupon 105; the ERP has the sale flagged and its cancellation record.
    ok = ok && cupomPos(1, D1, 1, 104, 1, 105) && nfce(1, D1, 1, 104, chave(kSat1, 5004), 5004, 1) &&
         seqErp(10, D1, 1, 104, QStringLiteral("S"), 5004, kSat1, chave(kSat1, 5004)) &&
         exec(QStringLiteral("f_erp"),
              QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CHAVE_CFE, "
                             "NUM_CFE) VALUES (10, ?, 1, 104, ?, 5004)"),
              {D1, chave(kSat1, 5004)});
    ok = ok && cupomPos(1, D1, 1, 105, 12, 104) && nfce(1, D1, 1, 105, chave(kSat1, 5005), 5005, 4) &&
         seqErp(10, D1, 1, 105, QStringLiteral("N"), 5005, kSat1, chave(kSat1, 5005));
    // One number written twice by the till: authorised, then voided.
    ok = ok && cupomPos(1, D1, 1, 106, 1, 0) && nfce(1, D1, 1, 106, chave(kSat1, 5006), 5006, 1) &&
         nfce(1, D1, 1, 106, chave(kSat1, 5006), 5006, 3) &&
         seqErp(10, D1, 1, 106, QStringLiteral("N"), 5006, kSat1, chave(kSat1, 5006));
    // Day 2: a run of matched sales of SAT 1 on PDV 2.
    for (int i = 0; ok && i < kVendasSerie; ++i)
        ok = cupomPos(1, D2, 2, 300 + i, 1, 0) && nfce(1, D2, 2, 300 + i, chave(kSat1, 5101 + i), 5101 + i, 1) &&
             seqErp(10, D2, 2, 300 + i, QStringLiteral("N"), 5101 + i, kSat1, chave(kSat1, 5101 + i));
    // SAT 2 of store 1, day 2.
    ok = ok && cupomPos(1, D2, 1, 201, 1, 0) && nfce(1, D2, 1, 201, chave(kSat2, 7001), 7001, 1);
    // Store 2 issues NFC-e of series 001 and 002 (the same number in each).
    for (const QString& serie : {QStringLiteral("001"), QStringLiteral("002")})
        ok = ok && cupomPos(2, D1, 2, serie.toInt() * 10, 1, 0) &&
             nfce(2, D1, 2, serie.toInt() * 10,
                  chave(serie + QStringLiteral("000008801"), 0, QStringLiteral("98765432000110")), 8801, 1);
    return ok ? QString() : QStringLiteral("dados de teste não gravados (ver avisos acima)");
}

// KORVA.XML for MariaDB (engine 0) and the ERP file, in a folder of its own.
inline QString conecta(AnaliseSessao& sessao, const QString& pasta, const QString& posDb, const QString& erpFile) {
    QDir().mkpath(pasta);
    QString erro;
    if (!KorvaConfig::write(pasta + QStringLiteral("/KORVA.XML"), TestSupport::analysisKorvaValues(erpFile, posDb),
                            &erro))
        return erro;
    KorvaAnalise korva;
    erro = PR_CarregaKorva(pasta, korva);
    if (erro.isEmpty())
        erro = sessao.PR_ConectaBancos(korva);
    if (erro.isEmpty())
        erro = sessao.PR_MontaQuerys(korva);
    return erro;
}

} // namespace FixtureCFe
