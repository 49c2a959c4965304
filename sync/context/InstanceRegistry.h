#pragma once

#include "data/StartupStop.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DbConnection;
class SyncContext;
struct MaquinaDoEvento;

// The per-store register of running copies in TAB_INSTANCIA_ONLINE: only one copy on the whole network
// serves a store. A copy registers at start-up, renews its heartbeat while it runs and removes its row
// when it closes; a row whose heartbeat is older than tempoInstancia minutes, or that this same machine
// (name and address) and user left behind, is taken over.
//
// Every heartbeat is written and judged on the ERP server's clock, never the local one: the copies of a
// chain run in several time zones. A copy writes only its own row: its machine, address, user and the
// heartbeat it wrote last are in the conditions of its UPDATE and DELETE. A copy that finds its row in
// another copy's hands stops posting at once.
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
    // A store whose row another copy holds ends the program as confereInstancias does (false).
    bool atualizaVerificacao(const QList<int>& lojasErp, const std::function<bool(QString*)>& gravaINIServico);

    // Before a run posts anything: true while every store's row is still this copy's (or gone, to be
    // registered again by the next heartbeat). A row of another copy records the occurrence, turns
    // ctx->online off and ends the program through ctx->encerrarPrograma with a message naming the other
    // copy's machine, user and last heartbeat. A failed read changes nothing (the connection keeper
    // deals with a lost database).
    bool confereInstancias(const QList<int>& lojasErp);

    // Removes the registration of a store (closing sequence), in a transaction of its own.
    bool removeInstancia(int pLoja, QString* erro);

    // The machine data of the program events of store pLoja (the event log's mode 0): its row's store,
    // machine, folder and address, or store 0 and empty texts when it has none. False with the reason
    // when the read failed.
    static bool maquinaDaLoja(DbConnection& erp, int pLoja, MaquinaDoEvento* maquina, QString* erro);

private:
    struct Registro {
        int codLoja = 0;
        QString maquina;
        QDateTime ultVerificacao;
        QString pathAplicacao;
        QString ip;
        QString usuario;
        int tipoFrente = 0;
    };

    // The statement that reads a store's row (:COD_LOJA, :NUM_TIPO_FRENTE).
    static QStringList sqlLeitura();
    static bool leRegistro(DbConnection& erp, int pLoja, std::optional<Registro>* registro, QString* erro);

    // How things stand between this copy and a store's row.
    enum class Posse { Minha, Ausente, Tomada };

    enum class Resultado { Continua, Encerra, Falhou };

    bool leInstancia(int pLoja, std::optional<Registro>* registro, QString* erro);
    bool horaDoServidor(QDateTime* agora, QString* erro);
    bool registraInstancia(int pLoja, const QDateTime& agora, QString* erro);
    bool apagaInstancia(int pLoja, const std::optional<Registro>& registro, QString* erro);
    bool renovaInstancia(int pLoja, int* linhas, QString* erro);
    Posse posse(const std::optional<Registro>& registro) const;
    QString avisoTomada(int pLoja, const Registro& outra) const;
    void paraPorTomada(int pLoja, const Registro& outra);
    Resultado verificaAbertura(int pLoja, StartupStop* stop, QString* erro);
    Resultado verificaAposReconexao(int pLoja, QString* erro);
    void registraErro(int pLoja, const QString& erro);

    SyncContext* m_ctx;
    // Per store, the heartbeat this copy wrote last (the server's time): the mark of its own row. Absent
    // while unknown (after a write whose outcome was lost).
    QHash<int, QDateTime> m_marcas;
};
