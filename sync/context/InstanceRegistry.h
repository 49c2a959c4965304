#pragma once

#include "data/StartupStop.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SyncContext;

// The per-store register of running copies in TAB_INSTANCIA_ONLINE: only one copy on the whole network
// serves a store. A copy registers at start-up, renews its heartbeat while it runs and removes its row
// when it closes; a row whose heartbeat is older than tempoInstancia minutes, or that this same machine
// and user left behind, is taken over.
class InstanceRegistry {
public:
    explicit InstanceRegistry(SyncContext* ctx);

    int tempoInstancia = 10; // minutes a registration stays live without a heartbeat; set by every check

    // Option 0 (start-up): registers this copy for store pLoja, taking over its own leftover or a stale
    // row. When another live copy serves the store, sets *stop to the warning and returns false: the
    // program must end. Option 1 (after a reconnection): when another machine has taken the store over,
    // records the event, turns ctx->online off at once and asks ctx->encerrarPrograma to end the program
    // (returns false). Errors become occurrences and return true: they do not stop the program.
    bool verificaInstanciaAberta(int pOpcao, int pLoja, StartupStop* stop = nullptr);

    // Renews the heartbeat of every store given (ERP codes), then writes the heartbeat file through
    // gravaINIServico. A failure, of the database or of the file, becomes an occurrence; false then.
    bool atualizaVerificacao(const QList<int>& lojasErp, const std::function<bool(QString*)>& gravaINIServico);

    // Removes the registration of a store (closing sequence), in a transaction of its own.
    bool removeInstancia(int pLoja, QString* erro);

    // The statement that reads a store's row (:COD_LOJA, :NUM_TIPO_FRENTE); the event log reads the
    // machine data of its program events with it too.
    static QStringList sqlLeitura();

private:
    struct Registro {
        int codLoja = 0;
        QString maquina;
        QDateTime ultVerificacao;
        QString ip;
        QString usuario;
        int tipoFrente = 0;
    };

    enum class Resultado { Continua, Encerra, Falhou };

    bool leInstancia(int pLoja, std::optional<Registro>* registro, QString* erro);
    bool registraInstancia(int pLoja, QString* erro);
    bool apagaInstancia(int pLoja, QString* erro);
    Resultado verificaAbertura(int pLoja, StartupStop* stop, QString* erro);
    Resultado verificaAposReconexao(int pLoja, QString* erro);
    void registraErro(int pLoja, const QString& erro);

    SyncContext* m_ctx;
};
