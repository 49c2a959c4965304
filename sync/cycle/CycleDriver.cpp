#include "cycle/CycleDriver.h"

#include "app/Version.h"
#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "cycle/DayGates.h"
#include "cycle/ReaderSql.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "db/DbConnection.h"
#include "db/DbFailure.h"
#include "db/Engine.h"
#include "db/RunCache.h"
#include "util/DateText.h"
#include "util/URotinasUtilitariasSistema.h"
#include "view/SyncView.h"

#include <QSqlQuery>

#include <exception>

namespace {

QString texto(const QStringList& linhas) {
    return linhas.join(QLatin1Char('\n'));
}

QDate ultimoDiaDoMes(const QDate& d) {
    return QDate(d.year(), d.month(), d.daysInMonth());
}

} // namespace

void CycleDriver::SetSQL(SyncContext& ctx) {
    for (const QStringList& sql :
         {ReaderSql::ZQryCupom(), ReaderSql::ZQryItens(), ReaderSql::ZQryMR(), ReaderSql::QryCupomFinalizadorasNF(),
          ReaderSql::QryCupomFinalizadoras(), ReaderSql::QrySelFinc(), ReaderSql::QrySelFinc2()})
        ctx.trace.ModoDepuracao(texto(sql));
}

QList<QPair<QString, QString>> CycleDriver::catalogoSql() {
    return {
        {QStringLiteral("(FRENTE) - Capa do Cupom"), texto(ReaderSql::ZQryCupom())},
        {QStringLiteral("(FRENTE) - Itens do Cupom"), texto(ReaderSql::ZQryItens())},
        {QStringLiteral("(FRENTE) - Capa do Financeiro do Cupom"), texto(ReaderSql::QrySelFinc())},
        {QStringLiteral("(FRENTE) - Tab_Cupom_Finalizadora"), texto(ReaderSql::QryCupomFinalizadoras())},
        {QStringLiteral("(FRENTE) - Tab_Cupom_Finalizadora(Não Fiscal)"), texto(ReaderSql::QryCupomFinalizadorasNF())},
        {QStringLiteral("(FRENTE) - Mapa Resumo"), texto(ReaderSql::ZQryMR())},
        {QStringLiteral("(FRENTE) - Dados da Loja"), texto(Lojas::ZQryVerifCGC())},
    };
}

void CycleDriver::ExecutaFrenteRetaguarda() {
    if (!m_ctx->online)
        return;
    try {
        m_ctx->trace.ModoDepuracao(QStringLiteral("Antes ExecutaFrenteRetag"));
        ExecutaFrenteRetag();
        m_ctx->trace.ModoDepuracao(QStringLiteral("Depois ExecutaFrenteRetag"));
    } catch (const std::exception& e) {
        m_ctx->trace.ModoDepuracao(QStringLiteral("Erro ExecutaFrenteRetag") + exceptionText(e) +
                                   QStringLiteral("SQL : ") + texto(ReaderSql::ZQryCupom()));
    }
}

void CycleDriver::rollbackAbertas() {
    m_ctx->gst->SQLConnGST.rollbackIfActive();
    m_ctx->frente->ZConnectFrtRtg.rollbackIfActive();
}

CycleDriver::Fim CycleDriver::ExecutaFrenteRetag() {
    SyncContext& ctx = *m_ctx;
    CouponReader& reader = ctx.reader;
    Fim fim = Fim::Normal;
    m_pendentesLidos = 0;
    m_esperando.clear();
    m_falhados.clear();

    ctx.trace.ModoDepuracao(QStringLiteral("Inicio ExecutaFrenteRetag"));
    ctx.view->processEvents();
    ctx.view->setProgresso(0, 0);
    if (reiniciaValoresFinanceiros)
        reiniciaValoresFinanceiros();
    ctx.trace.ModoDepuracao(QStringLiteral("Antes Setsql"));
    SetSQL(ctx);
    ctx.trace.ModoDepuracao(QStringLiteral("Depois Setsql"));
    ctx.trace.cupomAtual = [&reader] { return reader.descricaoTrace(); };

    try {
        // Master data is read once for the coupons of this run.
        const RunCache::Scope cadastros;
        if (ctx.gst->SQLConnGST.isOpen() && ctx.frente->ZConnectFrtRtg.isOpen()) {
            if (ajustaDataLog)
                ajustaDataLog();

            if (m_gates->ValidaIniciodeDia()) {
                if (executaReprocessosDiarios)
                    executaReprocessosDiarios();
            } else {
                ctx.view->setIniDiaVisivel(true);
            }

            // Rows that wait sort anywhere in the list, a full page of them first of all. A page that held
            // waiting rows is followed by the rows behind them, in this same run, until about a page of
            // coupons was taken up or the list ends: a waiting row never takes a postable coupon's place.
            QDate vDataIniDia;
            int linha = 0;
            int deslocamento = 0;
            int tentados = 0;
            for (bool outraPagina = true; outraPagina;) {
                reader.CliCupom.close();
                ctx.falhasDeConexaoNoCupom = ctx.falhasDeConexao();
                ctx.trace.ModoDepuracao(QStringLiteral("Antes Open CliCupom"));
                QString erro;
                if (!reader.abreCliCupom(ctx, &erro, deslocamento))
                    throw std::runtime_error(erro.toStdString());
                ctx.trace.ModoDepuracao(QStringLiteral("Depois Open CliCupom") + texto(ReaderSql::ZQryCupom()));
                const int lidos = reader.CliCupom.recordCount();
                m_pendentesLidos += lidos;
                if (reader.CliCupom.isEmpty())
                    break;
                // The bar counts the coupons of the run, page after page; the status line beside it counts
                // the items of the coupon in hand.
                ctx.view->setLegendaProgresso(QStringLiteral("Cupom %v de %m"));
                ctx.view->setProgresso(linha, m_pendentesLidos);
                const int esperandoAntes = int(m_esperando.size());
                m_marcadosNaPagina = 0;
                // The count of lost-connection failures is taken before a coupon's datasets are opened:
                // a detail that could not be read must keep the coupon from being marked read.
                bool terminou = false;
                for (bool ha = !reader.CliCupom.eof(); ha;) {
                    ++linha;
                    if (processaCupom(linha, &vDataIniDia, &fim) == Resultado::Fim) {
                        terminou = true;
                        break;
                    }
                    // Switched off: a row that waited returned before the coupon's own look at the switch.
                    if (!ctx.online) {
                        fim = Fim::Desligado;
                        terminou = true;
                        break;
                    }
                    ctx.falhasDeConexaoNoCupom = ctx.falhasDeConexao();
                    ha = reader.proximo(ctx);
                }
                ProcessoLimpaMemoria();
                const int esperaram = int(m_esperando.size()) - esperandoAntes;
                tentados += lidos - esperaram;
                // What the page left pending (waiting rows, failed coupons) still sorts ahead of the rest.
                const int ficaram = lidos - m_marcadosNaPagina;
                outraPagina = !terminou && lidos >= ReaderSql::kPaginaPendentes && esperaram > 0 &&
                              tentados < ReaderSql::kPaginaPendentes && ficaram > 0;
                deslocamento += ficaram;
            }
        }
    } catch (const std::exception& e) {
        const QString msg = exceptionText(e);
        ctx.trace.ModoDepuracao(QStringLiteral("ExecutaFrenteRetag, Erro na leitura dos cupons: ") + msg);
        ctx.log.recordRoutineFailure(QStringLiteral("executaFrenteRetag"), QStringLiteral("Erro na leitura dos cupons"),
                                     msg);
    }

    // End of the run.
    ctx.falhasDeConexaoNoCupom.reset();
    ctx.trace.cupomAtual = nullptr;
    ctx.view->setInformacoes(QString());
    ctx.view->setProgresso(0, 0);
    ProcessoLimpaMemoria();
    rollbackAbertas();
    if (fim != Fim::Normal)
        return fim;

    ctx.trace.ModoDepuracao(QStringLiteral("2 - Mapa TipoProc "));
    if (ExecutaFrtRtgMR)
        ExecutaFrtRtgMR();
    if (envioAnaliseCriticas)
        envioAnaliseCriticas();
    ctx.trace.ModoDepuracao(QStringLiteral("28 - Reprocessos agendados de cupom"));
    if (executaReprocessoCupomAgendado)
        executaReprocessoCupomAgendado();
    if (atualizaVerificacao)
        atualizaVerificacao();
    return fim;
}

void CycleDriver::marcaLido() {
    ++m_marcadosNaPagina;
    if (passos.AtualizaFlagCupom)
        passos.AtualizaFlagCupom(1);
}

void CycleDriver::anteriorAoFechamento(const QString& titulo, const QString& texto, const QString& ponto) {
    const CouponReader& reader = m_ctx->reader;
    m_ctx->log.record({reader.codLoja(), reader.dataProc(), reader.pdv(), reader.nroCupom()}, OccurrenceKind::Aviso,
                      titulo, texto);
    m_ctx->trace.ModoDepuracao(ponto);
    marcaLido();
}

QString CycleDriver::descricaoDoRegistro() const {
    const CouponReader& reader = m_ctx->reader;
    // The date as the users write it; a value that is no date (a zero date) as the point of sale holds it.
    const QVariant valor = reader.CliCupom.value(QStringLiteral("DataProc"));
    const QDateTime dataHora = valor.toDateTime();
    const QString data =
        dataHora.isValid() ? dataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : valor.toString();
    return QStringLiteral("%1 loja %2 PDV %3 cupom %4 data %5")
        .arg(reader.tipoOperacao())
        .arg(reader.codLoja())
        .arg(reader.pdv())
        .arg(reader.nroCupom())
        .arg(data.isEmpty() ? QStringLiteral("(vazia)") : data);
}

bool CycleDriver::relataHoje(const QString& chave, const QString& titulo, const QString& texto) {
    // Remembered by this process first: the ERP is read once a day per report, not on every run.
    if (!m_avisados.firstToday(chave))
        return false;
    const CouponReader& reader = m_ctx->reader;
    return !m_ctx->log.registradaHoje({reader.codLoja(), reader.dataProc(), reader.pdv(), reader.nroCupom()}, titulo,
                                      texto);
}

void CycleDriver::aguarda(const QString& motivo, const QString& titulo, const QString& texto) {
    const QString registro = descricaoDoRegistro();
    m_esperando << registro + QStringLiteral(": ") + motivo;
    if (titulo.isEmpty() || !relataHoje(registro, titulo, texto))
        return;
    const CouponReader& reader = m_ctx->reader;
    const QDateTime data = reader.dataProc();
    m_ctx->log.HandleError(reader.codLoja(), data.isValid() ? data : QDateTime::currentDateTime(), reader.pdv(),
                           reader.nroCupom(), titulo, texto, QString(), QString(), 1, false);
}

bool CycleDriver::marcaCfeLido() {
    const ClientDataset& cfe = m_ctx->reader.CliCFE;
    if (!cfe.isOpen() || cfe.isEmpty() || !passos.AtualizaFlagCfe)
        return true;
    return passos.AtualizaFlagCfe(1);
}

CycleDriver::DadosCfe CycleDriver::dadosCfe(SyncContext& ctx) {
    const ClientDataset& cfe = ctx.reader.CliCFE;
    DadosCfe d;
    if (!cfe.isOpen() || cfe.eof())
        return {0, QString(), QString(), QStringLiteral("0,00"), QStringLiteral("0,00"), 0};
    d.numero = cfe.asString(QStringLiteral("CFE")).trimmed().toLongLong();
    d.serieSat = cfe.asString(QStringLiteral("numero_SERIE_SAT"));
    d.chaveAcesso = cfe.asString(QStringLiteral("Chave_acesso"));
    d.pis = cfe.asString(QStringLiteral("PIS"));
    if (d.pis.isEmpty())
        d.pis = QStringLiteral("0,00");
    d.cofins = cfe.asString(QStringLiteral("COFINS"));
    if (d.cofins.isEmpty())
        d.cofins = QStringLiteral("0,00");
    d.chave = cfe.asString(QStringLiteral("PK_CFE")).trimmed().toLongLong();
    return d;
}

void CycleDriver::falhaDoCupom(const QString& titulo, const QString& motivo) {
    SyncContext& ctx = *m_ctx;
    DbConnection& erp = ctx.gst->SQLConnGST;
    if (erp.inUnit()) {
        QString erro;
        // A rollback that fails leaves the transaction to the server, which undoes it when the connection
        // that the keeper reopens replaces this one.
        if (erp.endUnit(false, &erro) == DbConnection::UnitEnd::Failed)
            ctx.trace.ModoDepuracao(QStringLiteral("Transação do cupom não desfeita: ") + erro);
    }
    // The failure guard's occurrence: the step (or the exception's class) as its title.
    const QString texto = QStringLiteral("ExecutaFrenteRetag : ") + ctx.Processo;
    const QString registro = descricaoDoRegistro();
    m_falhados << registro + QStringLiteral(": ") + titulo + QStringLiteral(" - ") + motivo;
    // A coupon that fails again on every run (a row locked for hours, a refusal not yet mended) is reported
    // once a day with its reasons; the log does not fill up with the same lines every ten seconds.
    if (!relataHoje(registro + QLatin1Char('|') + titulo + QLatin1Char('|') + texto, titulo, texto)) {
        ctx.log.dropHeld();
        return;
    }
    ctx.log.writeHeld();
    const CouponReader& reader = ctx.reader;
    ctx.log.record({reader.codLoja(), reader.dataProc(), reader.pdv(), reader.nroCupom()}, OccurrenceKind::Erro, titulo,
                   texto, motivo);
}

void CycleDriver::lancaCupom(int linha) {
    SyncContext& ctx = *m_ctx;
    CouponReader& reader = ctx.reader;
    DbConnection& erp = ctx.gst->SQLConnGST;
    DbConnection& frente = ctx.frente->ZConnectFrtRtg;
    const int loja = reader.codLoja();
    const int pdv = reader.pdv();
    const qint64 cupom = reader.nroCupom();
    const QDateTime dataProc = reader.dataProc();
    const DadosCfe cfe = dadosCfe(ctx);
    const bool cancelamento = reader.tipoOperacao() == QLatin1String("CANCELAMENTO");

    QString erro;
    if (!erp.beginUnit(&erro)) {
        falhaDoCupom(QStringLiteral("Transação do cupom"),
                     QStringLiteral("Transação do cupom não iniciada no ERP: ") + erro);
        return;
    }
    // A point-of-sale read that fails inside a step is a failure of the coupon, not an empty answer.
    const quint64 falhasFrente = frente.failedStatements();
    // Whether the step failed; if so, the coupon is rolled back and reported.
    const auto falhou = [&](StepOutcome r, const QString& etapa) {
        if (r != StepOutcome::Failed && !erp.unitFailed() && frente.failedStatements() == falhasFrente)
            return false;
        // A lost connection is reported as such (and the keeper reconnects before the next coupon).
        ctx.exigeConexaoIntactaNoCupom();
        const QString motivo = erp.unitFailed() ? erp.unitFailure()
                               : frente.failedStatements() != falhasFrente
                                   ? QStringLiteral("Leitura na frente de caixa falhou.")
                                   : QStringLiteral("A etapa não foi concluída.");
        falhaDoCupom(etapa, motivo);
        return true;
    };

    // 12. The register row first: it is the coupon's key in the ERP. A second copy that posts the same
    // coupon waits on that key until the first one commits, finds it taken and writes nothing.
    ctx.Processo = QStringLiteral("INSERINDO CUPONS JÁ PROCESSADOS!");
    if (passos.InsereTabSeqCupom) {
        const StepOutcome r = passos.InsereTabSeqCupom(loja, pdv, cupom, cfe.numero, dataProc,
                                                       cancelamento ? QStringLiteral("S") : QStringLiteral("N"),
                                                       FN_BuscaVersaoExe(), cfe);
        if (r == StepOutcome::AlreadyThere) {
            if (erp.endUnit(false, &erro) == DbConnection::UnitEnd::Failed)
                ctx.trace.ModoDepuracao(QStringLiteral("Transação do cupom não desfeita: ") + erro);
            ctx.log.writeHeld();
            if (marcaCfeLido())
                marcaLido();
            return;
        }
        if (falhou(r, QStringLiteral("InsereTabSeqCupom")))
            return;
    }
    // A step without arguments after its trace point; true when the coupon failed at it.
    const auto etapa = [&](const QString& ponto, const std::function<StepOutcome()>& passo, const QString& nome) {
        ctx.trace.ModoDepuracao(ponto);
        return passo && falhou(passo(), nome);
    };
    // 7. Payment methods.
    if (etapa(QStringLiteral("ProcessaCupomFinalizadora"), passos.ProcessaCupomFinalizadora,
              QStringLiteral("ProcessaCupomFinalizadora")) ||
        etapa(QStringLiteral("ProcessaCupomFinalizadoraNF"), passos.ProcessaCupomFinalizadoraNF,
              QStringLiteral("ProcessaCupomFinalizadoraNF")))
        return;
    // 8. Progress.
    ctx.view->setProgresso(linha, m_pendentesLidos);
    ctx.view->processEvents();
    // 10. Sales log, non-fiscal movements, items.
    if (etapa(QStringLiteral("1-VerificaTabLogVenda"), passos.VerificaTabLogVenda,
              QStringLiteral("VerificaTabLogVenda")) ||
        etapa(QStringLiteral("2-VerificaTabLogVenda"), passos.ProcessaCuponsNaoFiscais,
              QStringLiteral("ProcessaCuponsNaoFiscais")) ||
        etapa(QStringLiteral("ProcessaItens"), passos.ProcessaItens, QStringLiteral("ProcessaItens")))
        return;
    ctx.trace.ModoDepuracao(QStringLiteral("Fim ProcessaItens"));
    // 11. A sale is posted to the finance; a cancellation reverses the sale it cancels.
    if (!cancelamento) {
        m_gates->PR_ValidaSequencialFinanceiro(dataProc, loja, pdv, cupom);
        if (passos.CriaLogTransfTitularidade && falhou(passos.CriaLogTransfTitularidade(dataProc, loja, pdv, cupom),
                                                       QStringLiteral("CriaLogTransfTitularidade")))
            return;
        if (passos.ProcessaFinanceiro && falhou(passos.ProcessaFinanceiro(), QStringLiteral("ProcessaFinanceiro")))
            return;
    } else if (passos.ProcessaCancelamentoAnt &&
               falhou(passos.ProcessaCancelamentoAnt(cupom, reader.cupomCancelado(), pdv, loja, dataProc,
                                                     cfe.chaveAcesso, reader.CliCFE.asString(QStringLiteral("CFE"))),
                      QStringLiteral("ProcessaCancelamentoAnt"))) {
        return;
    }
    // A step that met a lost connection reported it; the coupon is not complete.
    ctx.exigeConexaoIntactaNoCupom();
    if (falhou(StepOutcome::Done, QStringLiteral("Confirmação")))
        return;
    // 13. One commit for the whole coupon.
    switch (erp.endUnit(true, &erro)) {
    case DbConnection::UnitEnd::Committed:
        break;
    case DbConnection::UnitEnd::RolledBack:
    case DbConnection::UnitEnd::Failed:
        falhaDoCupom(QStringLiteral("Transação do cupom"),
                     QStringLiteral("Transação do cupom não confirmada no ERP: ") + erro);
        return;
    }
    ctx.log.writeHeld();
    // 14. The point of sale's flags follow the commit. Stopped between the two, the next run finds the
    // register row and sets them (step 9).
    if (!marcaCfeLido())
        throw std::runtime_error("Flag do CF-e não gravada; o cupom continua pendente.");
    ctx.trace.ModoDepuracao(QStringLiteral("Depois Insere Tab_seq_cupom"));
    ctx.Processo = QStringLiteral("MARCANDO FLAG P/ CUPOM JÁ LIDO!");
    marcaLido();
}

CycleDriver::Resultado CycleDriver::processaCupom(int linha, QDate* vDataIniDia, Fim* fim) {
    SyncContext& ctx = *m_ctx;
    CouponReader& reader = ctx.reader;
    const int loja = reader.codLoja();
    const int pdv = reader.pdv();
    const qint64 cupom = reader.nroCupom();
    const QDateTime dataProc = reader.dataProc();

    try {
        // 1. The shutdown time ends the run at once.
        if (executaFechamentoAutomatico && executaFechamentoAutomatico()) {
            *fim = Fim::FechamentoAutomatico;
            return Resultado::Fim;
        }
        // A coupon whose date the point of sale holds as no date (a zero date) cannot be posted or
        // marked read under its key: it waits until the point of sale corrects it, reported once a day.
        if (!dataProc.isValid()) {
            aguarda(QStringLiteral("cupom sem data válida"), QStringLiteral("Data do cupom"),
                    QStringLiteral("Registro Bloqueado. Cupom sem data válida na frente de caixa."));
            return Resultado::Seguinte;
        }
        // 2. No start of day: the coupon waits; one occurrence per coupon date met in the run.
        if (!m_gates->ValidaIniciodeDia()) {
            if (dataProc.date() != *vDataIniDia) {
                *vDataIniDia = dataProc.date();
                ctx.log.record({0, dataProc, 0, 0}, OccurrenceKind::Aviso, QStringLiteral("Início de dia"),
                               QStringLiteral("Registro Bloqueado. Inicio de dia não realizado na data do "
                                              "movimento. Data do último início de dia: ") +
                                   DateText::DateTimeToStr(m_gates->dtaAbreDia()));
            }
            aguarda(QStringLiteral("início de dia não realizado"));
            return Resultado::Seguinte;
        }
        // 3. Unregistered PDV: the coupon waits for the registration (the gate reports it once per store
        // and PDV). Marked read, it would never be posted once the PDV is registered.
        if (!m_gates->validaCadastroPDV(dataProc, loja, pdv)) {
            aguarda(QStringLiteral("PDV não cadastrado no ERP"), QStringLiteral("Cupom aguardando cadastro de PDV"),
                    QStringLiteral("Registro Bloqueado. PDV %1 não cadastrado na loja %2; o cupom será lançado "
                                   "quando o PDV for cadastrado.")
                        .arg(pdv)
                        .arg(loja));
            return Resultado::Seguinte;
        }
        // 4. Stock closing.
        if (m_gates->BloqueiaFech(0, loja, dataProc)) {
            anteriorAoFechamento(QStringLiteral("Fechamento de estoque."),
                                 QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento de "
                                                "Estoque."),
                                 QStringLiteral("5"));
            return Resultado::Seguinte;
        }
        // 5. Monthly financial closing.
        if (m_gates->BloqueiaFechMensal(2, loja, ultimoDiaDoMes(dataProc.date()))) {
            anteriorAoFechamento(QStringLiteral("Fechamento financeiro."),
                                 QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento "
                                                "Financeiro."),
                                 QStringLiteral("51"));
            return Resultado::Seguinte;
        }
        // A detail the point of sale did not return (a read that failed, a column or a table that an upgrade
        // renamed): posted without it, the coupon would lose its payments or its CF-e number for good. It
        // stays pending, reported once a day, and is posted whole once the detail can be read again.
        if (const std::optional<CouponReader::FalhaDetalhe>& falha = reader.falhaDetalhe()) {
            if (relataHoje(descricaoDoRegistro() + QLatin1Char('|') + falha->titulo, falha->titulo, falha->erro))
                ctx.log.record({loja, dataProc, pdv, cupom}, OccurrenceKind::Erro, falha->titulo, falha->erro);
            return Resultado::Seguinte;
        }
        // A cancellation waits while the sale it cancels is still pending (a sale that failed earlier in
        // this run, or in an earlier one): applied first, it would find nothing to remove, and the sale
        // posted after it would count as live money for good.
        if (reader.tipoOperacao() == QLatin1String("CANCELAMENTO") && reader.cupomCancelado() != 0) {
            QString erro;
            const std::optional<CouponReader::VendaCancelada> venda = reader.vendaCancelada(ctx, &erro);
            if (!venda.has_value()) {
                ctx.log.record({loja, dataProc, pdv, cupom}, OccurrenceKind::Erro,
                               QStringLiteral("Cancelamento aguardando cupom"), erro);
                return Resultado::Seguinte;
            }
            if (venda->pendente) {
                aguarda(QStringLiteral("aguardando o lançamento do cupom cancelado %1").arg(reader.cupomCancelado()),
                        QStringLiteral("Cancelamento aguardando cupom"),
                        QStringLiteral("Registro Bloqueado. O cupom cancelado %1 ainda não foi lançado; o "
                                       "cancelamento será lançado depois dele.")
                            .arg(reader.cupomCancelado()));
                return Resultado::Seguinte;
            }
        }
        // 6. On Oracle the session's user is marked as the integrator before every coupon.
        ctx.trace.ModoDepuracao(QStringLiteral("Inicio While CliCupom"));
        if (ctx.gst->BD == Engine::Oracle) {
            DbConnection& erp = ctx.gst->SQLConnGST;
            QSqlQuery q = erp.newQuery();
            if (!erp.prepare(q, QStringList{QStringLiteral("begin"),
                                            QStringLiteral(" SET_USUARIO.set_value_in_context('ONLINE'); "),
                                            QStringLiteral("end;")}) ||
                !erp.execWrite(q))
                throw std::runtime_error(DbConnection::errorText(q.lastError()).toStdString());
        }
        // 9. Already posted: only the flags are missing. A failed check leaves the coupon pending.
        if (passos.existeTabSeqCupom) {
            const std::optional<bool> existe = passos.existeTabSeqCupom();
            if (!existe.has_value())
                return Resultado::Seguinte;
            if (*existe) {
                // A run that stopped between the commit and the read flags left them to this one.
                if (!marcaCfeLido())
                    return Resultado::Seguinte;
                marcaLido();
                return Resultado::Seguinte;
            }
        }
        lancaCupom(linha);
    } catch (const std::exception& e) {
        // 17. The coupon failed: nothing of it stays written or open, it stays pending, the run goes on.
        falhaDoCupom(exceptionClassName(e), exceptionText(e));
        rollbackAbertas();
    }
    // 16. Switched off: the run ends after the coupon in hand.
    if (!ctx.online) {
        *fim = Fim::Desligado;
        return Resultado::Fim;
    }
    return Resultado::Seguinte;
}
