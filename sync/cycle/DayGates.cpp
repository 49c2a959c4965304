#include "cycle/DayGates.h"

#include "config/Scrambling.h"
#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "db/ClientDataset.h"
#include "db/PlainDateTime.h"
#include "util/DateText.h"
#include "util/xProcs.h"
#include "view/SyncView.h"

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>

bool DayGates::ValidaIniciodeDia() {
    bool result = true;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery QryDtaAbreDia = erp.newQuery();
    QString erro;
    m_lida = false;
    const int lojaAbreDia = m_ctx->CliLoja.isEmpty() ? 0 : m_ctx->CliLoja.first().codLoja;
    const QString chave = QStringLiteral("abreDia|%1").arg(lojaAbreDia);
    const QVariant* guardado = m_lembrados.find(chave);
    if (guardado ||
        erp.prepare(QryDtaAbreDia, QStringList{QStringLiteral("SELECT"), QStringLiteral("DTA_ABRE_DIA"),
                                               QStringLiteral("FROM "), QStringLiteral("TAB_LOJA "),
                                               QStringLiteral("WHERE "), QStringLiteral("COD_LOJA = :COD_LOJA")})) {
        if (!guardado)
            QryDtaAbreDia.bindValue(QStringLiteral(":COD_LOJA"), lojaAbreDia);
        if (guardado || erp.exec(QryDtaAbreDia)) {
            QString armazenado;
            if (guardado)
                armazenado = guardado->toString();
            else if (QryDtaAbreDia.next())
                armazenado = QryDtaAbreDia.value(0).toString();
            m_lembrados.insert(chave, armazenado);
            const QString texto = armazenado.isEmpty() ? QString() : Scrambling::Decrypt2(armazenado);
            bool ok = false;
            const QDateTime abertura = DateText::StrToDateTime(texto, &ok);
            if (ok) {
                m_dtaAbreDia = abertura;
                m_lida = true;
                result = abertura.date() >= QDate::currentDate();
                m_ctx->view->setIniDiaVisivel(!result);
                return result;
            }
            erro = QStringLiteral("'%1' não é uma data e hora válida").arg(texto);
        } else {
            erro = DbConnection::errorText(QryDtaAbreDia.lastError());
        }
    } else {
        erro = DbConnection::errorText(QryDtaAbreDia.lastError());
    }
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("ValidaIniciodeDia")), erro);
    return result;
}

QString DayGates::textoIniDia() const {
    if (!m_lida)
        return {};
    return QStringLiteral("Data atual: ") + DateText::DateToStr(QDate::currentDate()) +
           QStringLiteral("\nData do ultimo inicio de dia: ") + DateText::DateTimeToStr(m_dtaAbreDia) +
           QStringLiteral(" \n");
}

// Reads before writing, so a store already at kind 2 costs one query and no update. Both steps
// fall through to the same log entry when they fail.
void DayGates::VerificaRegraIntegraFrente(int pLoja) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery ler = erp.newQuery();
    QString erro;
    if (erp.prepare(ler, QStringList{QStringLiteral("select TIPO_INTEGRA_FRENTE"),
                                     QStringLiteral("from  tab_parametro_LOJA "),
                                     QStringLiteral("where cod_loja =:pLOJA")})) {
        ler.bindValue(QStringLiteral(":pLOJA"), pLoja);
        if (erp.exec(ler)) {
            // A missing row and a NULL both read as 0 and lead to the update. For a missing row
            // that update matches nothing, since no row is inserted here.
            const int tipo = ler.next() ? ler.value(0).toInt() : 0;
            // Ends the read before the update starts on the same connection.
            ler.finish();
            if (tipo == 2)
                return;
            QSqlQuery gravar = erp.newQuery();
            if (erp.prepare(gravar, QStringList{QStringLiteral("update tab_parametro_LOJA "),
                                                QStringLiteral("set      TIPO_INTEGRA_FRENTE =:pFRENTE"),
                                                QStringLiteral("where cod_loja =:pLOJA")})) {
                gravar.bindValue(QStringLiteral(":pFRENTE"), 2);
                gravar.bindValue(QStringLiteral(":pLOJA"), pLoja);
                if (erp.execWrite(gravar))
                    return;
            }
            erro = DbConnection::errorText(gravar.lastError());
        } else {
            erro = DbConnection::errorText(ler.lastError());
        }
    } else {
        erro = DbConnection::errorText(ler.lastError());
    }
    m_ctx->log.record(CouponKey::now(pLoja), OccurrenceKind::ErroSemVerificacao,
                      QStringLiteral("Erro Verificar Tipo Integração Frente"), QString(),
                      QStringLiteral("Erro:") + erro);
}

QDateTime DayGates::diaZero() {
    return PlainDateTime::at(QDate(1899, 12, 30));
}

// Counts the PDV's rows in the store: one or more lets the coupon pass, zero holds it back.
bool DayGates::validaCadastroPDV(const QDateTime& data, int loja, int pdv) {
    const QString chave = xProcs::intZero(loja, 3) + xProcs::intZero(pdv, 3);
    const QString chaveRun = QStringLiteral("pdv|") + chave;
    // Only a positive answer is remembered. An unregistered PDV is queried again for its next
    // coupon, so a registration made in the middle of a run takes effect at once.
    if (const QVariant* guardado = m_lembrados.find(chaveRun); guardado && guardado->toInt() >= 1)
        return true;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery QryBuscaCadPdv = erp.newQuery();
    if (erp.prepare(QryBuscaCadPdv,
                    QStringList{QStringLiteral("SELECT COUNT(*) AS QTD_REG"), QStringLiteral("FROM TAB_PDV"),
                                QStringLiteral("WHERE TAB_PDV.COD_LOJA     = :COD_LOJA AND"),
                                QStringLiteral("             TAB_PDV.COD_PDVINT = :NUM_PDV")})) {
        QryBuscaCadPdv.bindValue(QStringLiteral(":COD_LOJA"), loja);
        QryBuscaCadPdv.bindValue(QStringLiteral(":NUM_PDV"), pdv);
        if (erp.exec(QryBuscaCadPdv) && QryBuscaCadPdv.next()) {
            if (QryBuscaCadPdv.value(0).toInt() >= 1) {
                m_lembrados.insert(chaveRun, 1);
                return true;
            }
            // The list lives in the context and not in m_lembrados, so it outlasts the run. It
            // limits the notice only: false is returned for each coupon of the PDV, reported or
            // not.
            if (!m_ctx->vListaPDVSemCadastro.contains(chave)) {
                m_ctx->vListaPDVSemCadastro << chave;
                m_ctx->log.record({loja, data, pdv, 0}, OccurrenceKind::Aviso,
                                  QStringLiteral("Validação Cadastro de PDV"),
                                  QStringLiteral("PDV ") + QString::number(pdv) +
                                      QStringLiteral(" não cadastrado na loja ") + QString::number(loja),
                                  QStringLiteral("O movimento deste PDV não será processado até que seja "
                                                 "cadastrado."));
            }
            return false;
        }
    }
    // A COUNT without grouping yields a row even when nothing matches, so this point means a
    // database error and not an unknown PDV.
    m_ctx->log.record({loja, data, pdv, 0}, OccurrenceKind::Erro, QStringLiteral("Validação Cadastro de PDV"),
                      QStringLiteral("Erro na procedure de validação de cadastro de PDV."),
                      DbConnection::errorText(QryBuscaCadPdv.lastError()));
    return true;
}

bool DayGates::BloqueiaFech(int tipo, int loja, const QDateTime& data) {
    static const char* const colunas[] = {"DTA_FECH_EST ", "DTA_FECH_FIS ", "DTA_FECH_FIN "};
    static const char* const rotulos[] = {
        "Data Fechamento Estoque: ", "Data Fechamento Fiscal: ", "Data Fechamento Financeiro: "};
    if (tipo < 0 || tipo > 2)
        return false;
    const QString chave = QStringLiteral("fech|%1|%2").arg(tipo).arg(loja);
    QString armazenado;
    if (const QVariant* guardado = m_lembrados.find(chave)) {
        armazenado = guardado->toString();
    } else {
        DbConnection& erp = m_ctx->gst->SQLConnGST;
        QSqlQuery q = m_ctx->gst->CriaSQLQry();
        bool lido = erp.prepare(q, QStringList{QStringLiteral("SELECT "), QString::fromLatin1(colunas[tipo]),
                                               QStringLiteral("FROM "), QStringLiteral("TAB_LOJA "),
                                               QStringLiteral("WHERE "), QStringLiteral("COD_LOJA = :COD_LOJA ")});
        if (lido) {
            q.bindValue(QStringLiteral(":COD_LOJA"), loja);
            lido = erp.exec(q);
        }
        if (!lido) {
            m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("BloqueiaFech")),
                                            DbConnection::errorText(q.lastError()));
            return false;
        }
        armazenado = q.next() ? q.value(0).toString() : QString();
        m_lembrados.insert(chave, armazenado);
    }
    if (armazenado.isEmpty())
        return false;
    if (tipo != 0 && armazenado == QLatin1String("30/12/1899"))
        return false;
    bool ok = false;
    QDateTime fechamento = DateText::StrToDateTime(Scrambling::Decrypt2(armazenado), &ok);
    if (!ok)
        fechamento = diaZero();
    if (!(data < fechamento))
        return false;
    m_ctx->view->mensagemAlerta(QString::fromLatin1(rotulos[tipo]) + DateText::DateTimeToStr(fechamento) +
                                QStringLiteral("\n") + QStringLiteral("Data Lançamento: ") +
                                DateText::DateTimeToStr(data));
    return true;
}

bool DayGates::BloqueiaFechMensal(int tipo, int loja, const QDate& ultimoDiaMes) {
    const auto decide = [&](const QVariant& valor) {
        if (valor.isNull())
            return false;
        const QDate fechamento = valor.toDate();
        if (!fechamento.isValid() || fechamento == diaZero().date())
            return false;
        // The month end of an empty date.
        return tipo != 2 || ultimoDiaMes != QDate(1899, 12, 31);
    };
    const QString chave = QStringLiteral("mensal|%1|%2|%3").arg(tipo).arg(loja).arg(ultimoDiaMes.toString(Qt::ISODate));
    if (const QVariant* guardado = m_lembrados.find(chave))
        return decide(*guardado);
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery q = m_ctx->gst->CriaSQLQry();
    QStringList sql;
    if (tipo == 2)
        sql = QStringList{QStringLiteral("SELECT "), QStringLiteral("  MAX(DTA_FECHAMENTO) AS DTA_FECHAMENTO "),
                          QStringLiteral("FROM "),   QStringLiteral("  TAB_FECHAMENTO "),
                          QStringLiteral("WHERE "),  QStringLiteral("  COD_LOJA = :COD_LOJA "),
                          QStringLiteral("AND "),    QStringLiteral("  TIPO_FECHA = 2 "),
                          QStringLiteral("AND "),    QStringLiteral("  DTA_FECHAMENTO >= :DTA_FECHAMENTO ")};
    else
        sql = QStringList{QStringLiteral("SELECT "),
                          QStringLiteral("  DTA_FECHAMENTO "),
                          QStringLiteral("FROM "),
                          QStringLiteral("  TAB_FECHAMENTO "),
                          QStringLiteral("WHERE "),
                          QStringLiteral("  COD_LOJA = :COD_LOJA "),
                          QStringLiteral("AND "),
                          tipo == 1 ? QStringLiteral("  TIPO_FECHA = 1 ") : QStringLiteral("  TIPO_FECHA = 3 "),
                          QStringLiteral("AND "),
                          QStringLiteral("  DTA_FECHAMENTO = :DTA_FECHAMENTO ")};
    if (erp.prepare(q, sql)) {
        q.bindValue(QStringLiteral(":COD_LOJA"), loja);
        q.bindValue(QStringLiteral(":DTA_FECHAMENTO"), ultimoDiaMes);
        if (erp.exec(q)) {
            const QVariant valor = q.next() && !q.isNull(0) ? q.value(0) : QVariant();
            m_lembrados.insert(chave, valor);
            return decide(valor);
        }
    }
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("BloqueiaFechMensal")),
                                    DbConnection::errorText(q.lastError()));
    return false;
}

QDateTime DayGates::DataUltimaInventario(int loja) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery q = m_ctx->gst->CriaSQLQry();
    if (erp.prepare(q, QStringList{QStringLiteral("SELECT "), QStringLiteral("MAX(DTA_INVENTARIO) AS DTA_INVENTARIO "),
                                   QStringLiteral("FROM "), QStringLiteral("TAB_INVENTARIO "), QStringLiteral("WHERE "),
                                   QStringLiteral("COD_LOJA = :COD_LOJA ")})) {
        q.bindValue(QStringLiteral(":COD_LOJA"), loja);
        if (erp.exec(q)) {
            if (!q.next() || q.isNull(0))
                return diaZero();
            const QVariant v = q.value(0);
            return v.typeId() == QMetaType::QDate ? PlainDateTime::at(v.toDate())
                                                  : PlainDateTime::valid(v.toDateTime());
        }
    }
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("DataUltimaInventario")),
                                    DbConnection::errorText(q.lastError()));
    return diaZero();
}

// Compares the unscrambled start of operation with the sale's day. With a start on 10/05, a sale
// of 09/05 gives true and one of 10/05 gives false.
bool DayGates::ValidaDtaIniOper(int loja, const QDate& dataVenda) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery QryCGCLoja = erp.newQuery();
    QString erro;
    if (erp.prepare(
            QryCGCLoja,
            QStringList{QStringLiteral("SELECT TAB_LOJA.COD_LOJA,"), QStringLiteral("       TAB_LOJA.NUM_CGC,"),
                        QStringLiteral("       TAB_LOJA.DES_LOJA,"), QStringLiteral("       TAB_LOJA.DES_FANTASIA,"),
                        QStringLiteral("       TAB_LOJA.NUM_VER_BD_R,"), QStringLiteral("       TAB_LOJA.DTA_INI_OPER"),
                        QStringLiteral("  FROM TAB_LOJA"), QStringLiteral("WHERE TAB_LOJA.COD_LOJA =:PCOD_LOJA")})) {
        QryCGCLoja.bindValue(QStringLiteral(":PCOD_LOJA"), loja);
        if (erp.exec(QryCGCLoja)) {
            // An unknown store answers false without a log entry.
            if (!QryCGCLoja.next())
                return false;
            QString texto;
            bool ok = false;
            // The value is read by position: 5 is DTA_INI_OPER, the sixth column, so a change to
            // the SELECT list must keep its place. Both an unscrambling and a conversion failure
            // go on to the error below.
            if (Scrambling::DecryptDate(QryCGCLoja.value(5).toString(), &texto)) {
                const QDate inicio = DateText::StrToDateTime(texto, &ok).date();
                if (ok)
                    return inicio > dataVenda;
            }
            // Shows the unscrambled text when there is one, otherwise the value as stored.
            erro = QStringLiteral("'%1' não é uma data válida")
                       .arg(texto.isEmpty() ? QryCGCLoja.value(5).toString() : texto);
        } else {
            erro = DbConnection::errorText(QryCGCLoja.lastError());
        }
    } else {
        erro = DbConnection::errorText(QryCGCLoja.lastError());
    }
    m_ctx->log.record(CouponKey::now(0), OccurrenceKind::ErroSemVerificacao, QStringLiteral("Valida Data Ini Operação"),
                      QStringLiteral("Erro na Rotina Valida Data Ini Operação"), erro);
    // Here a failure counts as "before the start", unlike in the other checks, where an error lets
    // the posting pass.
    return true;
}

void DayGates::PR_ValidaSequencialFinanceiro(const QDateTime& data, int loja, int pdv, qint64 cupom) {
    // The coupon's payment rows of its day are in the reader already (CliCupomFinalizadoras, read with the
    // page): those at the coupon's own time are counted per sequence number, in the order of the numbers.
    const ClientDataset& pagamentos = m_ctx->reader.CliCupomFinalizadoras;
    const QString dia = data.date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString hora = data.time().toString(QStringLiteral("HH:mm:ss"));
    QMap<qint64, int> vezes;
    for (const QSqlRecord& r : pagamentos.rows())
        if (r.value(QStringLiteral("CUPOM")).toLongLong() == cupom &&
            r.value(QStringLiteral("NUMERO_LOJA")).toInt() == loja && r.value(QStringLiteral("PDV")).toInt() == pdv &&
            r.value(QStringLiteral("DataProc")).toString() == dia &&
            r.value(QStringLiteral("DES_HORA")).toString() == hora)
            ++vezes[r.value(QStringLiteral("NUM_SEQ_FIN")).toLongLong()];
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it)
        if (it.value() > 1)
            m_ctx->log.record({loja, data, pdv, cupom}, OccurrenceKind::ErroFrente,
                              QStringLiteral("Sequencial do Financeiro Repetido"),
                              QStringLiteral("Sequencial do Financeiro Repetido"),
                              QStringLiteral("Sequencial ") + QString::number(it.key()) +
                                  QStringLiteral(" está duplicado no Frente para esse cupom."));
}
