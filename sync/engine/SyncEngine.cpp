#include "engine/SyncEngine.h"

#include "app/Version.h"
#include "context/HeartbeatFile.h"
#include "context/InstanceRegistry.h"
#include "context/SyncContext.h"
#include "context/VerificaVersao.h"
#include "cycle/CouponReader.h"
#include "cycle/CycleDriver.h"
#include "cycle/DayGates.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "db/ConnectionErrorText.h"
#include "db/DbFailure.h"
#include "finance/ClienteAVista.h"
#include "finance/Customers.h"
#include "finance/FinancialPosting.h"
#include "finance/PaymentMethods.h"
#include "finance/Treasury.h"
#include "mail/CriticalAnalysis.h"
#include "posting/Cancellations.h"
#include "posting/CouponFlags.h"
#include "posting/ItemPosting.h"
#include "posting/SalesLog.h"
#include "posting/SequenceRegister.h"
#include "reproc/Reprocessamento.h"
#include "summary/DailySummary.h"
#include "util/URotinasUtilitariasSistema.h"
#include "view/SyncView.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <exception>

// The order of construction matters. The context takes raw pointers to both data modules, the
// workers take a raw pointer to the context, and the reprocessing takes three of the workers, so
// each object must exist before the one that points to it. Nothing connects to a database here;
// that is left to startup.
SyncEngine::SyncEngine(SyncView* view, const QString& configFolder, QObject* parent)
    : QObject(parent), m_gst(std::make_unique<TDMTabGST>()), m_frente(std::make_unique<TDMTabFRENTE>()) {
    // Signals that cross from the engine thread to the window are queued, and Qt can copy an
    // argument into a queued event only when its type is registered. Without a registration the
    // connection is made but the call is not delivered.
    qRegisterMetaType<StartupStop>("StartupStop");
    qRegisterMetaType<LogFilter>("LogFilter");
    qRegisterMetaType<QList<LogRow>>("QList<LogRow>");
    qRegisterMetaType<FechamentoAutomatico>("FechamentoAutomatico");
    qRegisterMetaType<QList<QPair<QString, QString>>>("QList<QPair<QString,QString>>");
    qRegisterMetaType<ReprocTela>("ReprocTela");
    qRegisterMetaType<CupomRep>("CupomRep");
    qRegisterMetaType<QList<CupomRep>>("QList<CupomRep>");
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<QList<qint64>>("QList<qint64>");

    // An empty folder leaves the default of the data modules in place. Both modules get the same
    // folder, and it must be set before startup, when ConectaBD reads it.
    if (!configFolder.isEmpty()) {
        m_gst->configFolder = configFolder;
        m_frente->configFolder = configFolder;
    }
    m_ctx = std::make_unique<SyncContext>(m_gst.get(), m_frente.get(), view);
    m_instancias = std::make_unique<InstanceRegistry>(m_ctx.get());
    m_gates = std::make_unique<DayGates>(m_ctx.get());
    m_ciclo = std::make_unique<CycleDriver>(m_ctx.get(), m_gates.get());
    m_flags = std::make_unique<CouponFlags>(m_ctx.get());
    m_sequencia = std::make_unique<SequenceRegister>(m_ctx.get());
    m_logVenda = std::make_unique<SalesLog>(m_ctx.get());
    m_finalizadoras = std::make_unique<PaymentMethods>(m_ctx.get());
    m_itens = std::make_unique<ItemPosting>(m_ctx.get());
    m_financeiro = std::make_unique<FinancialPosting>(m_ctx.get());
    m_tesouraria = std::make_unique<Treasury>(m_ctx.get());
    m_clientes = std::make_unique<Customers>(m_ctx.get());
    m_cancelamentos = std::make_unique<Cancellations>(m_ctx.get());
    m_mapa = std::make_unique<DailySummary>(m_ctx.get());
    // The summary and the cycle driver share this check, so the shutdown minute can also be
    // noticed in the middle of a run. The check latches m_vFechamentoAutomatico, and the window is
    // closed by a later timer tick.
    m_mapa->executaFechamentoAutomatico = [this] { return executaFechamentoAutomatico(); };
    m_ciclo->ExecutaFrtRtgMR = [this] { m_mapa->ExecutaFrtRtgMR(); };
    m_reproc = std::make_unique<Reprocessamento>(m_ctx.get(), m_cancelamentos.get(), m_flags.get(), m_mapa.get());
    m_reproc->memo = [this](const QString& linha) { emit memoReproc(linha); };
    m_reproc->confirma = [this](const QString& caption, const QString& text) {
        return m_ctx->view->confirma(caption, text);
    };
    m_ciclo->executaReprocessoCupomAgendado = [this] { m_reproc->executaReprocessoCupomAgendado(); };
    m_ciclo->executaReprocessosDiarios = [this] { m_reproc->executaReprocessosDiarios(); };
    m_analise = std::make_unique<CriticalAnalysis>(m_ctx.get());
    m_ciclo->envioAnaliseCriticas = [this] { m_analise->envioAnaliseCriticas(); };
    ligaPassosDoCupom();
    m_ciclo->reiniciaValoresFinanceiros = [this] {
        m_ctx->fin.TipoFinalizadora = 0;
        m_ctx->fin.X = -1;
    };
    m_ciclo->executaFechamentoAutomatico = [this] { return executaFechamentoAutomatico(); };
    m_ciclo->atualizaVerificacao = [this] { atualizaVerificacao(); };
    // Moves a log filter left on an earlier day to today, for instance when the program stays
    // online past midnight. An invalid date is left alone because the search already reads it as
    // today. Only the filter and the signal change here; no search is started.
    m_ciclo->ajustaDataLog = [this] {
        const QDate hoje = QDate::currentDate();
        if (m_filtroLog.data.isValid() && m_filtroLog.data != hoje) {
            m_ctx->trace.ModoDepuracao(QStringLiteral("cpDataLog: Atualização do campo de data da pesquisa de "
                                                      "ocorrências. Anterior: ") +
                                       m_filtroLog.data.toString(QStringLiteral("dd/MM/yyyy")) +
                                       QStringLiteral(" Nova: ") + hoje.toString(QStringLiteral("dd/MM/yyyy")));
            m_filtroLog.data = hoje;
            emit dataLogAlterada(hoje);
        }
    };

    // The timers are children of the engine, so they move with it when it is moved to its own
    // thread. None is started here, since a timer must be started from the thread it lives on.
    m_timerMain = new QTimer(this);
    m_timerMain->setSingleShot(false);
    connect(m_timerMain, &QTimer::timeout, this, &SyncEngine::onTimerMain);
    m_timerInstancia = new QTimer(this);
    connect(m_timerInstancia, &QTimer::timeout, this, &SyncEngine::atualizaVerificacao);
    m_timerVigia = new QTimer(this);
    connect(m_timerVigia, &QTimer::timeout, this, &SyncEngine::vigia);
    // Reconnection attempts hold the engine thread, so the watchdog timer cannot fire meanwhile.
    // Emitting at each attempt shows that the engine is still working.
    m_ctx->keeper.aCadaTentativa = [this] { emit vigia(); };

    m_ctx->pesquisaLogOnline = [this] { pesquisaLogOnlineNow(); };
    // The interval is read at each start, so a change to intervaloInstanciaMs counts from the next
    // start and not for a timer already running.
    m_ctx->setTimerInstancia = [this](bool on) {
        if (on)
            m_timerInstancia->start(intervaloInstanciaMs);
        else
            m_timerInstancia->stop();
    };
    // The online flag is cleared as well as the timers stopped because this may be called from
    // inside a run: executaCiclo starts the main timer again at its end if the flag is still set.
    m_ctx->encerrarPrograma = [this](const StartupStop& stop) {
        m_ctx->online = false;
        m_timerMain->stop();
        m_timerInstancia->stop();
        emit encerrar(stop);
    };
    // After an outage the instance check is repeated for each active store, with 1 as its first
    // argument where startup passes 0.
    m_ctx->keeper.aposReconexao = [this] {
        for (const LojaAtiva& loja : m_ctx->CliVerifCGC)
            m_instancias->verificaInstanciaAberta(1, loja.codLojaErp);
    };
}

// Defined here because the header only forward-declares the workers and unique_ptr needs the
// complete types to delete them. Members are destroyed in reverse order of declaration: workers
// first, then the context, then the data modules. Keep that order in the header, as the workers
// hold pointers to the context.
SyncEngine::~SyncEngine() = default;

void SyncEngine::ligaPassosDoCupom() {
    CycleDriver::Passos& p = m_ciclo->passos;
    // A step that wrote nothing wrong answers Done; what failed inside it (a refused statement, a rollback)
    // is on the ERP connection's unit of work, which the cycle also asks.
    const auto desfecho = [this] { return m_gst->SQLConnGST.unitFailed() ? StepOutcome::Failed : StepOutcome::Done; };
    const auto comDesfecho = [desfecho](std::function<void()> passo) {
        return [desfecho, passo = std::move(passo)] {
            passo();
            return desfecho();
        };
    };
    p.ProcessaCupomFinalizadora = comDesfecho([this] { m_finalizadoras->ProcessaCupomFinalizadora(); });
    p.ProcessaCupomFinalizadoraNF = comDesfecho([this] { m_finalizadoras->ProcessaCupomFinalizadoraNF(); });
    // No separate look for an already registered coupon (existeTabSeqCupom): the register row is the
    // coupon's first write, and a key already taken ends the coupon with its flags only. The look would be
    // one more read per coupon and could not see a copy that is posting the coupon at the same moment.
    p.VerificaTabLogVenda = comDesfecho([this] { m_logVenda->VerificaTabLogVenda(); });
    p.ProcessaCuponsNaoFiscais = comDesfecho([this] { m_logVenda->ProcessaCuponsNaoFiscais(); });
    p.ProcessaItens = [this, desfecho] {
        m_itens->ProcessaItens();
        // A database failure in the middle of the items fails the coupon: rolled back, posted whole later.
        if (m_itens->lastOutcome() == ItemPosting::Outcome::Stopped)
            return StepOutcome::Failed;
        return desfecho();
    };
    p.CriaLogTransfTitularidade = [this, desfecho](const QDateTime& data, int loja, int pdv, qint64 cupom) {
        m_clientes->CriaLogTransfTitularidade(data, loja, pdv, cupom);
        return desfecho();
    };
    p.ProcessaFinanceiro = comDesfecho([this] { m_financeiro->ProcessaFinanceiro(); });
    p.ProcessaCancelamentoAnt = [this, desfecho](qint64 cupom, qint64 cancelado, int pdv, int loja,
                                                 const QDateTime& data, const QString& chave, const QString& numero) {
        if (!m_cancelamentos->ProcessaCancelamentoAnt(cupom, cancelado, pdv, loja, data, chave, numero,
                                                      m_ctx->reader.diaDaVendaCancelada()))
            return StepOutcome::Failed;
        return desfecho();
    };
    // The treasury takes the payment lines of a sale and the cash movements of the till.
    m_financeiro->ProcessaTesouraria = [this] {
        m_tesouraria->ProcessaTesourariaFinanceiro(m_financeiro->CliEntidade);
    };
    m_logVenda->ProcessaTesouraria = [this] {
        m_tesouraria->ProcessaTesourariaNaoFiscal(m_logVenda->X, m_logVenda->CliEntidade);
    };
    // A coupon counts as posted when its read flag is set right after its unit was committed.
    p.AtualizaFlagCupom = [this](int lv) {
        if (!m_flags->AtualizaFlagCupom(lv) || lv != 1)
            return;
        ++m_retiradosNoCiclo;
        if (!m_cupomRegistrado.isEmpty() && m_cupomRegistrado == chaveCupomAtual())
            ++m_cuponsLancados;
        m_cupomRegistrado.clear();
    };
    p.AtualizaFlagCfe = [this](int lv) { return m_flags->AtualizaFlagCfe(lv); };
    p.InsereTabSeqCupom = [this](int loja, int pdv, qint64 cupom, qint64 numCfe, const QDateTime& data,
                                 const QString& cancelado, const QString& versao, const CycleDriver::DadosCfe& cfe) {
        const StepOutcome r = m_sequencia->InsereTabSeqCupom(loja, pdv, cupom, numCfe, data, cancelado, versao,
                                                             cfe.serieSat, cfe.chaveAcesso, cfe.pis, cfe.cofins);
        m_cupomRegistrado = r == StepOutcome::Done ? chaveCupomAtual() : QString();
        return r;
    };
}

// Builds the key from the coupon the reader stands on, so the register row and the read flag must
// be handled before the reader moves. Store 1, PDV 3 and coupon 4521 give "1/3/4521/" followed by
// the ISO date.
QString SyncEngine::chaveCupomAtual() const {
    const CouponReader& r = m_ctx->reader;
    return QStringLiteral("%1/%2/%3/%4")
        .arg(r.codLoja())
        .arg(r.pdv())
        .arg(r.nroCupom())
        .arg(r.dataProc().toString(Qt::ISODate));
}

// Call it on the engine thread, through a queued call, because a QTimer cannot be started or
// stopped from another thread. Calling it again while the timer runs restarts it with the new
// interval; zero or a negative value stops it.
void SyncEngine::ligaVigia(int intervaloMs) {
    if (intervaloMs > 0)
        m_timerVigia->start(intervaloMs);
    else
        m_timerVigia->stop();
}

CycleDriver& SyncEngine::ciclo() {
    return *m_ciclo;
}

Reprocessamento& SyncEngine::reprocessamento() {
    return *m_reproc;
}

CriticalAnalysis& SyncEngine::analise() {
    return *m_analise;
}

SyncContext& SyncEngine::context() {
    return *m_ctx;
}

InstanceRegistry& SyncEngine::instancias() {
    return *m_instancias;
}

DayGates& SyncEngine::gates() {
    return *m_gates;
}

bool SyncEngine::online() const {
    return m_ctx->online.load();
}

// The flag is written from the caller's thread so that a run in progress can see it, while the
// timers are left to the engine thread. If request 4 (off) is still queued when request 5 (on)
// arrives, the queued call of 4 finds the counter at 5 and does nothing, and only 5 reaches
// setOnline.
void SyncEngine::pedirOnline(bool on) {
    m_ctx->online = on;
    // A request still queued when a later one arrives is stale: applying it would put back the flag
    // the operator has just changed.
    const quint64 pedido = ++m_pedidosOnline;
    QMetaObject::invokeMethod(
        this,
        [this, on, pedido] {
            if (pedido == m_pedidosOnline.load())
                setOnline(on);
        },
        Qt::QueuedConnection);
}

void SyncEngine::pedirEncerramento() {
    m_ctx->encerrando = true;
    pedirOnline(false);
}

void SyncEngine::setModoDepuracao(bool ativo, bool arquivo, bool passoAPasso) {
    m_ctx->trace.setModoDepuracao(ativo, arquivo, passoAPasso);
}

void SyncEngine::avancarDepuracao() {
    m_ctx->trace.avancar();
}

// The clock text is zero-padded and in 24 hours, so "22" and "30" match from 22:30:00 to 22:30:59,
// while "7" and "05" give "7:05", which never equals "07:05".
bool SyncEngine::horaDeFechar(const FechamentoAutomatico& f, const QTime& agora) {
    if (!f.ativo)
        return false;
    return f.hora + QLatin1Char(':') + f.minuto == agora.toString(QStringLiteral("HH:mm"));
}

QString SyncEngine::textoFechamentoAtivado(const FechamentoAutomatico& f) {
    return QStringLiteral("Programação de fechamento automático ativada. Horario: ") + f.hora + QLatin1Char(':') +
           f.minuto + QLatin1Char('.');
}

void SyncEngine::startup() {
    StartupStop stop;
    TDMTabGST& gst = *m_gst;
    TDMTabFRENTE& frente = *m_frente;

    if (!gst.ConectaBD(0)) {
        if (gst.vParada.isSet()) {
            emit startupFinished(false, gst.vParada, QString(), QString());
        } else {
            stop.set(StartupStop::Box::Erro, QStringLiteral("Falha na conexão com o banco de dados do Tavarix"));
            emit startupFinished(false, stop, QStringLiteral("Erro de conexão"),
                                 withAdvice(QStringLiteral("Erro Tavarix :"), gst.vOrientacao, gst.vErro));
        }
        return;
    }
    if (!frente.ConectaBD()) {
        if (frente.vParada.isSet()) {
            emit startupFinished(false, frente.vParada, QString(), QString());
        } else {
            stop.set(StartupStop::Box::Erro, QStringLiteral("Falha na conexão com o banco de dados do Sync"));
            emit startupFinished(
                false, stop, QStringLiteral("Erro de conexão"),
                withAdvice(QStringLiteral("Erro Frente :"), frente.vOrientacaoFrente, frente.vErroFrente));
        }
        return;
    }
    // The address this copy registers is the one on the route to the ERP, known now.
    m_ctx->identidade = MachineIdentity::local(gst.servidorErp);
    // The first operator reprocessing opens the point-of-sale connection again.
    frente.BD_FRENTEConnected = false;

    ClienteAVista::abreCliCliAvista(*m_ctx);

    if (!VerificaVersao(gst.SQLConnGST, FN_BuscaVersaoExe(), &stop)) {
        emit startupFinished(false, stop, QString(), QString());
        return;
    }

    QString erro;
    if (!Lojas::abreCliLoja(*m_ctx, &erro) || !Lojas::abreCliVerifCGC(*m_ctx, &erro)) {
        stop.set(StartupStop::Box::Erro, QStringLiteral("Falha ao ler as lojas: ") + erro);
        emit startupFinished(false, stop, QString(), QString());
        return;
    }

    for (const LojaAtiva& loja : m_ctx->CliVerifCGC) {
        m_gates->VerificaRegraIntegraFrente(loja.codLojaErp);
        m_ctx->trace.ModoDepuracao(QStringLiteral("2-VALIDAÇÂO INSTANCIA") + QString::number(loja.codLojaErp));
        if (!m_instancias->verificaInstanciaAberta(0, loja.codLojaErp, &stop)) {
            emit startupFinished(false, stop, QString(), QString());
            return;
        }
    }

    CycleDriver::SetSQL(*m_ctx);
    emit startupFinished(true, StartupStop(), QString(), QString());
}

// Sets the flag again because the slot can also be called without pedirOnline. While online the
// heartbeat comes from the cycle, through its atualizaVerificacao callback, so the instance timer
// is stopped. The first run starts one interval after the switch, not at once.
void SyncEngine::setOnline(bool on) {
    m_ctx->online = on;
    if (on) {
        m_gates->ValidaIniciodeDia();
        m_timerInstancia->stop();
        m_timerMain->start(intervaloCicloMs);
    } else {
        // Queued behind the run in hand: by now it has ended.
        m_timerMain->stop();
        m_timerInstancia->start(intervaloInstanciaMs);
        m_ctx->view->setProgresso(0, 100);
    }
    emit onlineChanged(on);
}

void SyncEngine::setFechamentoAutomatico(const FechamentoAutomatico& f) {
    m_fechamento = f;
}

// Returns true only during the configured minute, but the flag it sets is never cleared, so the
// shutdown stays due after the minute has passed.
bool SyncEngine::executaFechamentoAutomatico() {
    if (!horaDeFechar(m_fechamento, QTime::currentTime()))
        return false;
    m_vFechamentoAutomatico = true;
    return true;
}

// Tests the latched flag and not the returned value. A shutdown minute that went by during a run,
// and was noticed by a callback, is therefore still honoured at the next tick.
void SyncEngine::onTimerMain() {
    executaFechamentoAutomatico();
    if (m_vFechamentoAutomatico) {
        m_timerMain->stop();
        emit fechamentoAutomaticoAtingido();
        return;
    }
    executaCiclo();
}

void SyncEngine::executaCiclo() {
    if (vThreadExec)
        return;
    vThreadExec = true;
    m_timerMain->stop();
    m_retiradosNoCiclo = 0;
    m_reproc->reabertosNoCiclo = 0;
    QElapsedTimer duracao;
    duracao.start();
    emit runStarted();
    try {
        // Fault point of the watchdog tests: every run is held this long, as by a database call that
        // never returns. Off unless the variable is set.
        static const int segurarMs = qEnvironmentVariableIntValue("VARNO_FAULT_HOLD_RUN_MS");
        if (segurarMs > 0)
            QThread::msleep(ulong(segurarMs));
        ProcessoLimpaMemoria();
        if (m_ctx->online && !EmProcFrtRtg)
            runCycleBody();
        ProcessoLimpaMemoria();
    } catch (const std::exception& e) {
        m_ctx->log.record(CouponKey::now(), OccurrenceKind::Erro, QStringLiteral("Exceção não tratada"),
                          QStringLiteral("Registro de exceção fora de bloco protegido"),
                          QStringLiteral("std::exception Mensagem: ") + exceptionText(e));
    }
    if (m_ctx->online && !m_vFechamentoAutomatico)
        m_timerMain->start(intervaloCicloMs);
    vThreadExec = false;
    emit cicloConcluido(m_ciclo->pendentesLidos(), m_ciclo->pendentesTentados(), m_ciclo->esperando(),
                        m_ciclo->falhados(), m_retiradosNoCiclo, m_reproc->reabertosNoCiclo, duracao.elapsed());
    emit vigia();
    emit runFinished();
    if (m_vFechamentoAutomatico && m_ctx->online)
        m_timerMain->start(intervaloCicloMs); // the next tick closes the window
}

void SyncEngine::runCycleBody() {
    EmProcFrtRtg = true;
    struct Reset {
        std::atomic<bool>& flag;
        ~Reset() { flag = false; }
    } reset{EmProcFrtRtg};
    // Nothing is posted for a store whose row another copy has taken.
    if (!m_instancias->confereInstancias(lojasErp()))
        return;
    m_ciclo->ExecutaFrenteRetaguarda();
    m_pendentesAposCiclo = qMax(0, m_ciclo->pendentesLidos() - m_retiradosNoCiclo);
    // The pending list is read a hundred rows at a time (ReaderSql): a full batch may leave more behind.
    m_listaCheia = m_ciclo->pendentesLidos() >= 100;
}

QList<int> SyncEngine::lojasErp() const {
    QList<int> lojas;
    for (const LojaAtiva& loja : m_ctx->CliVerifCGC)
        lojas << loja.codLojaErp;
    return lojas;
}

void SyncEngine::atualizaVerificacao() {
    const QList<int> lojas = lojasErp();
    const QString pasta = pastaServico;
    m_instancias->atualizaVerificacao(lojas,
                                      [pasta](QString* erro) { return HeartbeatFile::GravaINIServico(pasta, erro); });
}

// The timers are stopped first so that no heartbeat or run comes in while the instance rows are
// being removed. A latched shutdown counts as automatic even when the argument says otherwise,
// which decides the text of the logged event.
void SyncEngine::fechamentoVarno(bool fechamentoAutomatico) {
    const bool automatico = fechamentoAutomatico || m_vFechamentoAutomatico;
    m_timerMain->stop();
    m_timerInstancia->stop();
    for (const LojaAtiva& loja : m_ctx->CliVerifCGC) {
        if (automatico)
            m_ctx->log.registraLogOnline(loja.codLojaErp, 0, 0, 0, QStringLiteral("Fechamento Automatico"),
                                         QStringLiteral("Fechamento do VARNO por programação."), QDate::currentDate());
        else
            m_ctx->log.registraLogOnline(loja.codLojaErp, 0, 0, 0, QStringLiteral("ONLINE"),
                                         QStringLiteral("Fechamento do VARNO."), QDate::currentDate());
        QString erro;
        if (!m_instancias->removeInstancia(loja.codLojaErp, &erro)) {
            // Ends a transaction the failed removal may have left open. The stores after this one
            // are not handled, and the receiver gets the reason.
            m_gst->SQLConnGST.rollbackIfActive();
            emit closingFinished(false, erro);
            return;
        }
    }
    emit closingFinished(true, QString());
}

void SyncEngine::setFiltroLog(const LogFilter& filtro) {
    m_filtroLog = filtro;
    pesquisaLogOnlineNow();
}

void SyncEngine::pesquisaLogOnlineNow() {
    // A failing refresh records an occurrence, whose insert asks for a refresh again.
    if (m_pesquisando || !m_gst->SQLConnGST.isOpen())
        return;
    m_pesquisando = true;
    LogFilter filtro = m_filtroLog;
    if (!filtro.data.isValid())
        filtro.data = QDate::currentDate();
    QList<LogRow> linhas;
    QString erro;
    if (LogQuery::pesquisaLogOnline(m_gst->SQLConnGST, m_gst->BD, filtro, &linhas, &erro))
        emit logRows(linhas);
    else
        m_ctx->log.recordRoutineFailure(Routine::procedure(QStringLiteral("pesquisaLogOnline")), CouponKey::now(),
                                        QStringLiteral("Erro : ") + erro);
    m_pesquisando = false;
}

void SyncEngine::registraLogOnline(int pLoja, int pIndice, int pTipoLog, int pPDV, const QString& pUsuario,
                                   const QString& pMensagem, const QDate& pDataMR) {
    m_ctx->log.registraLogOnline(pLoja, pIndice, pTipoLog, pPDV, pUsuario, pMensagem, pDataMR);
}

// The hook runs on the thread that executes the statement, and the line is stamped with the time
// of that call. An empty hook detaches the monitor.
void SyncEngine::setMonitor(bool ativo) {
    if (ativo)
        m_gst->SQLConnGST.setMonitorHook([this](const DbConnection::StatementEvent& ev) {
            emit monitorLine(DebugTrace::linhaMonitor(ev, QDateTime::currentDateTime()));
        });
    else
        m_gst->SQLConnGST.setMonitorHook(nullptr);
}

// While online the request is dropped and no signal follows, so the caller must not wait for
// sqlCatalogue.
void SyncEngine::atualizaCatalogoSql() {
    if (m_ctx->online)
        return;
    emit sqlCatalogue(CycleDriver::catalogoSql());
}

void SyncEngine::textoIniDia() {
    const QString texto = m_gates->textoIniDia();
    if (!texto.isEmpty())
        m_ctx->view->mensagemInformacao(texto);
}

// Only checks and warns. The caller must raise vThreadExec itself before working and emit its own
// finished signal on refusal.
bool SyncEngine::operadorPodeExecutar() {
    // The switch may have been turned on after the window's own check; the cycle must not meet a run.
    if (m_ctx->online || vThreadExec) {
        m_ctx->view->mensagemAlerta(QStringLiteral("Aplicação é preciso estar OFF!"));
        return false;
    }
    return true;
}

void SyncEngine::reprocessar(const ReprocTela& tela, int loja, const QList<int>& pdvs, int pdvCupom,
                             const QList<qint64>& cupons) {
    if (!operadorPodeExecutar()) {
        emit reprocessoTerminou(false);
        return;
    }
    // Raising the run flag makes executaCiclo return at once if it is called meanwhile, so a cycle
    // cannot start inside the operator's run. The screen settings go in through a field and must
    // be set before the run begins.
    vThreadExec = true;
    m_reproc->tela = tela;
    const bool ok = m_reproc->executaReprocesso(loja, pdvs, pdvCupom, cupons);
    vThreadExec = false;
    emit reprocessoTerminou(ok);
}

// Follows the same steps as reprocessar: check, run flag, settings, work, flag cleared, then the
// signal.
void SyncEngine::manutencao(const ReprocTela& tela, int loja) {
    if (!operadorPodeExecutar()) {
        emit manutencaoTerminou(false);
        return;
    }
    vThreadExec = true;
    m_reproc->tela = tela;
    const bool ok = m_reproc->executaManutencao(loja);
    vThreadExec = false;
    emit manutencaoTerminou(ok);
}

// Does not pass through operadorPodeExecutar, so it answers while online too; a queued call waits
// until the engine thread is free. The signal is emitted on failure as well, so the receiver must
// look at erro before trusting an empty list.
void SyncEngine::buscaPDVsReproc(int loja, const QDate& de, const QDate& ate) {
    QString erro;
    const QList<int> pdvs = m_reproc->buscaPDVs(loja, de, ate, &erro);
    emit pdvsReproc(pdvs, erro);
}

void SyncEngine::buscaCuponsReproc(int loja, int pdv, const QDate& data) {
    QString erro;
    const QList<CupomRep> cupons = m_reproc->buscaCupons(loja, pdv, data, &erro);
    emit cuponsReproc(cupons, erro);
}

void SyncEngine::setEnvioEmail(bool ativo, const QString& arquivoEmail) {
    m_analise->enviaEmailAtivo = ativo;
    m_analise->arquivoEmail = arquivoEmail;
}

// Does not look at enviaEmailAtivo here, and the signal follows whatever became of the message, so
// it must not be read as proof of delivery.
void SyncEngine::testeEnvioEmail() {
    m_analise->enviaEmail(QStringLiteral("Teste de envio de analise - Varno"),
                          QStringLiteral("Teste de envio de analise  - Varno Sync versao ") + FN_BuscaVersaoExe());
    emit testeEnvioConcluido();
}
