#include "shell/HeadlessRunner.h"

#include "config/SecretFile.h"
#include "context/SettingsFile.h"
#include "context/SyncContext.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "engine/SyncEngine.h"
#include "engine/SyncEngineHost.h"
#include "log/DebugTrace.h"
#include "mail/MailSettings.h"
#include "process/ClosingAfterStartup.h"
#include "process/ClosingSignals.h"
#include "shell/ServiceNotifier.h"
#include "view/SyncView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTextStream>
#include <QTime>

#include <cstdio>
#include <memory>

namespace {

// Progress and boxes on the console. Called from the engine thread; lines are written whole.
class ConsoleSyncView : public SyncView {
public:
    // With `detalhe` ("-d") every status text is a line, also the progress of each coupon and item; without
    // it the journal holds one summary line per run (written by the runner) and the texts that are not
    // progress (a reconnection, a warning of the start-up).
    bool detalhe = false;

    void setInformacoes(const QString& text) override {
        if (!text.isEmpty() && text != m_ultimo && (detalhe || !andamento(text)))
            linha(text);
        m_ultimo = text;
    }
    void setProgresso(int, int) override {}
    void setIniDiaVisivel(bool visible) override {
        if (visible)
            linha(QStringLiteral("Início de dia não realizado. "));
    }
    void setOnlineSwitchEnabled(bool) override {}
    void processEvents() override {}
    // Nobody is there to answer a box: its text goes to the log as a warning and the work goes on.
    void mensagemAlerta(const QString& text) override { linha(QStringLiteral("[Alerta] ") + umaLinha(text)); }
    void mensagemErro(const QString& text) override { linha(QStringLiteral("[Erro] ") + umaLinha(text)); }
    void mensagemInformacao(const QString& text) override { linha(QStringLiteral("[Informação] ") + umaLinha(text)); }
    void debugLine(const QString& line) override { linha(QStringLiteral("[Depuração] ") + line); }

    static void linha(const QString& text) {
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        QTextStream out(stdout);
        out << QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) << "  " << text << '\n';
        out.flush();
        std::fflush(stdout); // a supervisor or a pipe reads the lines as they come
    }

private:
    static QString umaLinha(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral(" | ")); }
    // The progress of the work in hand: "n/m. ..." per coupon, item or summary, and the non-fiscal coupon.
    static bool andamento(const QString& text) {
        static const QRegularExpression contador(QStringLiteral("^\\d+/\\d+\\. "));
        return contador.match(text).hasMatch() || text == QLatin1String("Inserindo Cupom não fiscal...");
    }
    QString m_ultimo;
};

// Seconds as the users write them: "22,776" (no thousands dot, for a reader of the journal that splits it).
QString segundos(qint64 ms) {
    QLocale local;
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    return local.toString(double(ms) / 1000.0, 'f', 3);
}

QString resumoDoCiclo(int pendentes, int lancados, int esperando, int falhados, int reabertos, qint64 ms) {
    QString texto = QStringLiteral("Ciclo concluído: %1 pendência(s) lida(s), %2 lançado(s), %3 em espera, %4 com "
                                   "falha")
                        .arg(pendentes)
                        .arg(lancados)
                        .arg(esperando)
                        .arg(falhados);
    if (reabertos > 0)
        texto += QStringLiteral(", %1 reaberto(s) pelo reprocesso agendado").arg(reabertos);
    return texto + QStringLiteral(", em %1 s.").arg(segundos(ms));
}

} // namespace

QString helpText() {
    return QStringLiteral(
        "Uso: TAV_VARNO_SYNC [opções]\n"
        "\n"
        "Sem opções abre a janela do Varno Sync.\n"
        "\n"
        "  -d                 modo depuração com gravação em logDepuracao.txt (pasta atual); com --headless,\n"
        "                     também o andamento de cada cupom na saída padrão\n"
        "  --headless         roda o integrador sem janela, online, com uma linha de resumo por ciclo na saída\n"
        "                     padrão; SIGINT/SIGTERM encerram com a sequência normal de fechamento\n"
        "  --once             (com --headless) executa um único ciclo, fecha e sai: código 0, ou diferente\n"
        "                     de 0 quando uma conexão ou verificação de inicialização falhar\n"
        "  --until-idle       (com --headless) executa ciclos até a frente de caixa não ter mais pendências\n"
        "                     que possam ser lançadas (nem cupons que o reprocesso agendado reabriu),\n"
        "                     fecha e sai: código 0 sem pendências, 3 quando só restam registros em espera\n"
        "                     (listados com o motivo), 4 quando um ciclo não avançou (cupons que falham a\n"
        "                     cada ciclo, listados com o motivo, e os registros em espera)\n"
        "                     --once e --until-idle não seguem o horário de fechamento automático\n"
        "  --config PASTA     pasta do KORVA.XML (padrão: a pasta do executável)\n"
        "  --settings ARQUIVO arquivo TAV_VARNO_SYNC.ini (padrão: ao lado do executável)\n"
        "  --interval SEG     (com --headless) intervalo entre ciclos, em segundos (padrão: 10)\n"
        "  --monitor ARQUIVO  (com --headless) acrescenta ao arquivo cada instrução enviada ao ERP e à frente\n"
        "                     de caixa, com os parâmetros (senhas mascaradas)\n"
        "  --help             esta ajuda\n");
}

bool parseHeadlessOptions(const QStringList& args, HeadlessOptions* options, QString* error) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        auto valor = [&](QString* out) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("A opção %1 precisa de um valor.").arg(a);
                return false;
            }
            *out = args.at(++i);
            return true;
        };
        if (a == QLatin1String("--headless")) {
            continue;
        } else if (a == QLatin1String("--once")) {
            options->once = true;
        } else if (a == QLatin1String("--until-idle")) {
            options->untilIdle = true;
        } else if (a == QLatin1String("-d")) {
            options->debug = true;
        } else if (a == QLatin1String("--config")) {
            if (!valor(&options->configFolder))
                return false;
        } else if (a == QLatin1String("--settings")) {
            if (!valor(&options->settingsFile))
                return false;
        } else if (a == QLatin1String("--monitor")) {
            if (!valor(&options->monitorFile))
                return false;
        } else if (a == QLatin1String("--interval")) {
            QString s;
            if (!valor(&s))
                return false;
            bool ok = false;
            const int seg = s.toInt(&ok);
            if (!ok || seg < 1 || seg > 3600) {
                *error = QStringLiteral("Intervalo inválido: %1 (de 1 a 3600 segundos).").arg(s);
                return false;
            }
            options->intervaloCicloMs = seg * 1000;
        } else {
            *error = QStringLiteral("Opção desconhecida: %1 (veja --help).").arg(a);
            return false;
        }
    }
    return true;
}

int runHeadless(QCoreApplication& app, const HeadlessOptions& options) {
    // Before any connection opens: a signal from now on ends the program through its closing sequence.
    ClosingSignals sinais;
    ConsoleSyncView view;
    view.detalhe = options.debug;
    // Declared before the engine's host: the engine thread calls it until the host has taken it down.
    ServiceNotifier servico([](const QString& linha) { ConsoleSyncView::linha(linha); });
    SyncEngineHost host(&view, options.configFolder);
    SyncEngine* engine = host.engine();
    engine->intervaloCicloMs = options.intervaloCicloMs;
    if (servico.active()) {
        // Both on the engine thread itself (direct connections): a run that hangs silences them, and the
        // service manager's watchdog restarts the program.
        QObject::connect(
            engine, &SyncEngine::vigia, engine, [&servico] { servico.watchdog(); }, Qt::DirectConnection);
        QObject::connect(
            engine, &SyncEngine::runFinished, engine,
            [&servico, engine] {
                servico.status(ServiceNotifier::statusText(engine->cuponsLancados(), engine->pendentesAposCiclo(),
                                                           engine->listaCheia(), QTime::currentTime()));
            },
            Qt::DirectConnection);
    }

    ParametrosIni parametros;
    const QString iniPath = options.settingsFile.isEmpty() ? SettingsFile::caminhoPadrao() : options.settingsFile;
    SettingsFile::LeIni(iniPath, &parametros);
    // Read only at a sending, once a day: its permissions are looked at now, while someone watches the start.
    SecretFile::warnIfOpenToOthers(MailSettings::caminhoAoLadoDe(iniPath));
    SettingsFile::ParametrizarFecharAutomatico(&parametros);
    engine->pastaServico = parametros.pastaServico;
    QMetaObject::invokeMethod(engine, [engine, segundos = parametros.esperaBloqueio] {
        engine->context().gst->SQLConnGST.setLockWaitLimit(segundos * 1000);
    });
    // The programmed closing time is for the resident program. A run with --once or --until-idle ends by
    // itself: closed at that minute, it would end with its backlog cut short, counted as coupons that fail.
    const bool residente = !options.once && !options.untilIdle;
    FechamentoAutomatico fechamento{parametros.botao && residente, parametros.hora, parametros.minuto};
    QMetaObject::invokeMethod(engine, "setFechamentoAutomatico", Qt::QueuedConnection,
                              Q_ARG(FechamentoAutomatico, fechamento));
    QMetaObject::invokeMethod(engine, "setEnvioEmail", Qt::QueuedConnection, Q_ARG(bool, parametros.enviaEmail),
                              Q_ARG(QString, MailSettings::caminhoAoLadoDe(iniPath)));
    if (options.debug)
        engine->setModoDepuracao(true, true, false);
    if (!options.monitorFile.isEmpty()) {
        auto arquivo = std::make_shared<QFile>(options.monitorFile);
        if (!arquivo->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            QTextStream(stderr) << "Não foi possível abrir o arquivo do monitor " << options.monitorFile << ": "
                                << arquivo->errorString() << '\n';
            return 2;
        }
        // The connections belong to the engine thread: the hooks are set there and write from there.
        QMetaObject::invokeMethod(engine, [engine, arquivo] {
            const auto gancho = [arquivo](const DbConnection::StatementEvent& ev) {
                arquivo->write(DebugTrace::linhaMonitor(ev, QDateTime::currentDateTime()).toUtf8() + '\n');
                arquivo->flush();
            };
            engine->context().gst->SQLConnGST.setMonitorHook(gancho);
            engine->context().frente->ZConnectFrtRtg.setMonitorHook(gancho);
        });
    }

    int exitCode = 0;
    bool fechando = false;
    QElapsedTimer emCiclos;
    qint64 msEmCiclos = -1;
    auto fechar = [&](int code, bool automatico) {
        if (fechando)
            return;
        fechando = true;
        exitCode = code;
        ConsoleSyncView::linha(QStringLiteral("Encerrando: aguardando término de processos"));
        servico.stopping();
        engine->pedirEncerramento();
        // Queued behind the run in hand, like the switch-off.
        QMetaObject::invokeMethod(engine, "fechamentoVarno", Qt::QueuedConnection, Q_ARG(bool, automatico));
    };
    // A signal during the start-up: the closing sequence follows as soon as the start-up has ended, so the
    // instance rows it registers are removed again.
    ClosingAfterStartup fechamentoNoInicio(
        sinais, [&] { fechar(0, false); },
        [] {
            ConsoleSyncView::linha(QStringLiteral("Encerramento pedido durante a inicialização: fecha ao concluí-la."));
        });

    QObject::connect(
        engine, &SyncEngine::startupFinished, &app,
        [&](bool ok, const StartupStop& stop, const QString& title, const QString& detail) {
            if (!ok) {
                QTextStream err(stderr);
                err << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << stop.message << '\n';
                if (!detail.isEmpty())
                    err << detail << '\n';
                err.flush();
                exitCode = 1;
                app.exit(1);
                return;
            }
            ConsoleSyncView::linha(QStringLiteral("Varno Sync iniciado (online)."));
            // Both connections are open and every store's instance is registered.
            servico.ready(QStringLiteral("Conectado, aguardando o primeiro ciclo"));
            if (fechamentoNoInicio.startupSucceeded())
                return;
            // The programmed closing in force from the start is an event, as the switch
            // turned on is in the window.
            if (fechamento.ativo)
                QMetaObject::invokeMethod(
                    engine,
                    [engine, texto = SyncEngine::textoFechamentoAtivado(fechamento)] {
                        engine->registraLogOnline(0, 0, 0, 0, QStringLiteral("Varno"), texto, QDate::currentDate());
                    },
                    Qt::QueuedConnection);
            QMetaObject::invokeMethod(engine, "ligaVigia", Qt::QueuedConnection,
                                      Q_ARG(int, servico.watchdogIntervalMs()));
            engine->pedirOnline(true);
            if (options.once || options.untilIdle) {
                emCiclos.start();
                QMetaObject::invokeMethod(engine, "executaCiclo", Qt::QueuedConnection);
            }
        });
    QObject::connect(engine, &SyncEngine::runFinished, &app, [&] {
        if (options.once)
            fechar(0, false);
    });
    // Every run is one line of the journal. With --until-idle the backlog is drained when a run finds
    // nothing it can post and its scheduled reprocessing set nothing pending again: nothing at all (exit 0),
    // or only rows that wait for a correction or a registration (exit 3, each listed with its reason). A run
    // that posted nothing and whose every coupon failed, or that took up the same short list again, made no
    // progress and waiting longer would not change that (exit 4, the failed coupons listed with their
    // reason).
    int tentadosAnteriores = -1;
    QObject::connect(
        engine, &SyncEngine::cicloConcluido, &app,
        [&](int pendentes, int tentados, const QStringList& esperando, const QStringList& falhados, int lancados,
            int reabertos, qint64 ms) {
            if (fechando)
                return;
            ConsoleSyncView::linha(
                resumoDoCiclo(pendentes, lancados, int(esperando.size()), int(falhados.size()), reabertos, ms));
            if (!options.untilIdle)
                return;
            if (emCiclos.isValid())
                msEmCiclos = emCiclos.elapsed();
            // The rows that wait are listed whenever the run ends, beside the failed coupons too.
            const auto listaEsperando = [&] {
                if (esperando.isEmpty())
                    return;
                ConsoleSyncView::linha(QStringLiteral("Restam %1 registro(s) em espera:").arg(esperando.size()));
                for (const QString& e : esperando)
                    ConsoleSyncView::linha(QStringLiteral("  em espera: ") + e);
            };
            if (reabertos > 0) {
                // The scheduled reprocessing set coupons pending again: they are posted by the next run.
                QMetaObject::invokeMethod(engine, "executaCiclo", Qt::QueuedConnection);
            } else if (tentados == 0) {
                listaEsperando();
                fechar(esperando.isEmpty() ? 0 : 3, false);
            } else if (lancados == 0 && ((!falhados.isEmpty() && falhados.size() >= tentados) ||
                                         (tentados == tentadosAnteriores && tentados < 100))) {
                listaEsperando();
                ConsoleSyncView::linha(
                    QStringLiteral("%1 cupom(ns) com falha, pendente(s) na frente de caixa:").arg(falhados.size()));
                for (const QString& f : falhados)
                    ConsoleSyncView::linha(QStringLiteral("  com falha: ") + f);
                fechar(4, false);
            } else {
                QMetaObject::invokeMethod(engine, "executaCiclo", Qt::QueuedConnection);
            }
            tentadosAnteriores = tentados;
        });
    QObject::connect(engine, &SyncEngine::fechamentoAutomaticoAtingido, &app, [&] {
        ConsoleSyncView::linha(QStringLiteral("Horário de fechamento automático atingido."));
        fechar(0, true);
    });
    QObject::connect(engine, &SyncEngine::closingFinished, &app, [&](bool ok, const QString& error) {
        if (!ok) {
            QTextStream(stderr) << "Erro no fechamento: " << error << '\n';
            app.exit(1);
            return;
        }
        // The statement counts of the process's life, for load measurements of the unattended program.
        SyncContext& ctx = engine->context();
        ConsoleSyncView::linha(QStringLiteral("Instruções enviadas: ERP %1, frente de caixa %2.")
                                   .arg(ctx.gst->SQLConnGST.statementCount())
                                   .arg(ctx.frente->ZConnectFrtRtg.statementCount()));
        // With --until-idle the cycles run back to back: their span is the time spent posting, without the
        // start-up and the closing sequence.
        if (options.untilIdle && msEmCiclos >= 0)
            ConsoleSyncView::linha(QStringLiteral("Tempo dos ciclos: %1 s.").arg(segundos(msEmCiclos)));
        ConsoleSyncView::linha(QStringLiteral("Varno Sync encerrado."));
        app.exit(exitCode);
    });
    QObject::connect(engine, &SyncEngine::encerrar, &app, [&](const StartupStop& stop) {
        QTextStream(stderr) << stop.message << '\n';
        app.exit(2);
    });

    QMetaObject::invokeMethod(engine, "startup", Qt::QueuedConnection);
    const int rc = app.exec();
    return rc != 0 ? rc : exitCode;
}
