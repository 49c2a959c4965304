/*
 * Makes sure the ERP has its sales-log row for the coupon's store and day, and walks the movement
 * lines of a non-fiscal coupon. The log step asks the run's memo, then the ERP, and inserts only
 * when neither knows a row; the memo learns a pair once its row is found or committed. The
 * movement step fills the public members line by line and then calls ProcessaTesouraria, which
 * works from them, so they must be set before the call. Both steps return nothing: a failure is
 * recorded as an occurrence.
 */
#include "posting/SalesLog.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "data/TDMTabGST.h"
#include "db/DbFailure.h"
#include "db/PlainDateTime.h"
#include "util/xProcs.h"
#include "view/SyncView.h"

#include <QSqlError>

#include <exception>

SalesLog::SalesLog(SyncContext* ctx)
    : m_ctx(ctx), m_formas(ctx), m_existeLogVda(QryExisteLogVda()), m_insLogVda(SQLIBInsLogVda()),
      m_entidade(PaymentMethods::QryEntidade(), ReusableQuery::Leitura::Cadastro) {}

QStringList SalesLog::QryExisteLogVda() {
    return {QStringLiteral("SELECT"), QStringLiteral("COUNT(*) AS NUM_REGISTRO"),
            QStringLiteral("FROM"),   QStringLiteral("TAB_LOG_VENDA"),
            QStringLiteral("WHERE"),  QStringLiteral("COD_LOJA = :COD_LOJA"),
            QStringLiteral("AND"),    QStringLiteral("DTA_VENDA = :DTA_VENDA")};
}

QStringList SalesLog::SQLIBInsLogVda() {
    return {QStringLiteral("INSERT INTO TAB_LOG_VENDA"),
            QStringLiteral("(COD_LOJA,"),
            QStringLiteral("DTA_VENDA,"),
            QStringLiteral("DES_OBSERVACAO)"),
            QStringLiteral("VALUES"),
            QStringLiteral("(:COD_LOJA,"),
            QStringLiteral(":DTA_VENDA,"),
            QStringLiteral(":DES_OBSERVACAO)")};
}

void SalesLog::VerificaTabLogVenda() {
    const CouponReader& reader = m_ctx->reader;
    DebugTrace& trace = m_ctx->trace;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const int loja = reader.codLoja();
    const QDate dia = reader.dataProc().date();
    // DTA_VENDA is a timestamp: the day at its midnight, which a QDate would take from the local clock (01:00
    // on a day whose midnight daylight saving skips).
    const QDateTime diaVenda = PlainDateTime::at(dia);

    trace.ModoDepuracao(QStringLiteral("11-VerificaTabLogVenda"));
    QString erro;
    trace.ModoDepuracao(QStringLiteral("12-VerificaTabLogVenda"));
    // Once the log of a store and day exists it stays: within a run it is looked up once.
    const QString chaveLog = QString::number(loja) + QLatin1Char('|') + dia.toString(Qt::ISODate);
    // The key joins the store and the ISO day with a bar. A hit returns before the ERP is asked
    // anything.
    if (m_logsExistentes.find(chaveLog))
        return;
    // Called on two paths, row found and row committed. A failed attempt leaves the pair out of
    // the memo, so the next coupon of that day tries again.
    const auto existe = [&] { m_logsExistentes.insert(chaveLog, true); };
    ClientDataset CliExisteLogVda;
    bool ok = m_existeLogVda.read(erp, {{QStringLiteral(":COD_LOJA"), loja}, {QStringLiteral(":DTA_VENDA"), diaVenda}},
                                  CliExisteLogVda, &erro);
    // COUNT(*) gives a row even when nothing matches, so a missing log shows as 0. A failed read
    // skips the insert and falls to the rollback below.
    if (ok && CliExisteLogVda.asInteger(QStringLiteral("NUM_REGISTRO")) != 0) {
        existe();
        return;
    }
    if (ok) {
        trace.ModoDepuracao(QStringLiteral("13-VerificaTabLogVenda"));
        QSqlQuery* insert = m_insLogVda.get(erp, &erro);
        ok = insert != nullptr;
        if (ok) {
            insert->bindValue(QStringLiteral(":COD_LOJA"), loja);
            insert->bindValue(QStringLiteral(":DTA_VENDA"), diaVenda);
            insert->bindValue(QStringLiteral(":DES_OBSERVACAO"), QStringLiteral("PROCESSADO ON-LINE"));
            trace.ModoDepuracao(QStringLiteral("14-VerificaTabLogVenda"));
            ok = erp.execWrite(*insert);
            if (ok) {
                trace.ModoDepuracao(QStringLiteral("15-VerificaTabLogVenda"));
                // The commit comes before the memo entry, which may only stand for a row that is
                // there to stay.
                ok = erp.commitIfActive();
                if (!ok)
                    erro = DbConnection::errorText(erp.database().lastError());
            } else {
                erro = DbConnection::errorText(insert->lastError());
            }
        }
    }
    if (ok) {
        existe();
        return;
    }
    // erro was filled before this point because a rollback may replace the connection's last
    // error.
    erp.rollbackIfActive();
    m_ctx->log.recordRoutineFailure(Routine::execution(QStringLiteral("VerificaTabLogVenda")),
                                    {loja, reader.dataProc(), 0, 0}, erro);
}

void SalesLog::ProcessaCuponsNaoFiscais() {
    ClientDataset& linhas = m_ctx->reader.CliSelFinc2;
    if (!linhas.isOpen() || linhas.isEmpty())
        return;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QString erro;
    try {
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            m_ctx->view->setInformacoes(QStringLiteral("Inserindo Cupom não fiscal..."));
            // Reset for each line, so counters the treasury posting moved on do not run into the
            // next one.
            Num_Seq = 1;
            X = 0;
            // Key 5 becomes "05" and 12 stays "12", the two-digit text bound to DES_TECLA.
            ZFinaliz = xProcs::strPadZeroL(QString::number(linhas.asInteger(QStringLiteral("COD_FINALIZADORA"))), 2);
            // The till's key 0 is the ERP's cash key.
            if (ZFinaliz == QLatin1String("00"))
                ZFinaliz = QStringLiteral("01");
            const int loja = linhas.asInteger(QStringLiteral("NUMERO_LOJA"));
            // A failed lookup ends the loop with erro set: lines already handed over are not
            // undone here, and later ones are not tried.
            if (!m_entidade.read(erp, {{QStringLiteral(":DES_TECLA"), ZFinaliz}, {QStringLiteral(":COD_LOJA"), loja}},
                                 CliEntidade, &erro))
                break;
            TipoFinCupom = m_formas.RetornaTipoFin(ZFinaliz, loja);
            CodEntTavarix = CliEntidade.isEmpty() ? 0 : CliEntidade.asInteger(QStringLiteral("COD_ENTIDADE"));
            // Calling an empty std::function throws, hence the test of the callback.
            if (!CliEntidade.isEmpty() && ProcessaTesouraria)
                ProcessaTesouraria();
        }
    } catch (const std::exception& e) {
        erro = exceptionText(e);
    }
    // Reached by the break and by a caught exception alike, so either one gives a single record.
    if (!erro.isEmpty()) {
        const CouponReader& reader = m_ctx->reader;
        m_ctx->log.recordRoutineFailure(Routine::procedure(QStringLiteral("ProcessaCuponsNaoFiscais")),
                                        CouponKey::now(reader.codLoja(), reader.pdv()),
                                        QStringLiteral("Erro: ") + erro);
    }
    m_ctx->view->setInformacoes(QString());
}
