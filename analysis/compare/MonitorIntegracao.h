#pragma once
// "Monitor de Integração": for every store of the store list, the integrator registered for it in the ERP,
// the age of its heartbeat, what still waits on its point of sale and the occurrences of the last day.
// It only reads, and only tables that exist anyway.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class AnaliseSessao;
class LojasAnalise;

// What the instance register says about a store's integrator.
enum class EstadoIntegrador {
    Ativo,        // heartbeat younger than the takeover interval
    Parado,       // heartbeat as old as the interval or older
    Invalido,     // heartbeat empty, unreadable or in the future: never taken as alive
    SemInstancia, // no registration for the store
};

enum class EstadoPendencias {
    Lidas,         // counted on the store's point of sale
    NaoDisponivel, // the point of sale is not the integrator's MySQL database and none is configured
    Inacessivel,   // the store's point of sale could not be reached or refused the reading
};

struct LinhaMonitor {
    int codLoja = 0;    // ERP store code
    int lojaFrente = 0; // point-of-sale store number
    QString desLoja;
    EstadoIntegrador estado = EstadoIntegrador::SemInstancia;
    QString maquina, usuario, ip, pasta;
    QDateTime ultimaVerificacao; // as read; invalid when empty or unreadable
    qint64 idadeSegundos = -1;   // -1 unless the heartbeat is a usable time
    EstadoPendencias pendencias = EstadoPendencias::NaoDisponivel;
    QString erroFrente; // why the point of sale could not be read
    int qtdPendentes = 0;
    QDateTime maisAntigoPendente;  // invalid when nothing is pending
    QMap<int, int> ocorrencias24h; // NUM_TIPO -> occurrences of the last 24 hours

    bool integradorAtivo() const { return estado == EstadoIntegrador::Ativo; }
    // The pending item that waits longest is older than `minutos` (or cannot be known).
    bool pendenteAtrasado(int minutos, const QDateTime& agora) const;
};

struct OcorrenciaMonitor {
    QDateTime data;
    int tipo = 0;
    QDate dataCupom;
    int pdv = 0;
    int cupom = 0;
    QString titulo, excecao, texto, sql;
};

class MonitorIntegracao {
public:
    // The takeover interval of the instance register: a heartbeat this old is stale.
    static constexpr int minutosVida = 10;
    // Heartbeats are written with the integrator machine's clock; a few minutes ahead of ours is skew,
    // more is a value nobody could have written honestly.
    static constexpr int toleranciaRelogioSegundos = 120;
    // The integration kind this system registers under.
    static constexpr int numTipoFrente = 6;
    // Point-of-sale databases of single stores, beside KORVA.XML in the working folder.
    static QString nomeArquivoFrentes() { return QStringLiteral("MonitorIntegracao.ini"); }

    MonitorIntegracao(AnaliseSessao& sessao, LojasAnalise& lojas, const QString& pastaTrabalho);

    // One row per store offered by the store list. Empty on success, else what could not be read from the
    // ERP (the rows are still there, with what was read); a point of sale that fails is told in its row.
    QString pesquisa(const QDateTime& agora, QList<LinhaMonitor>& linhas);
    // The store's occurrences, newest first, at most `limite`. Empty on success, else the error text.
    QString ocorrenciasDaLoja(int codLoja, QList<OcorrenciaMonitor>& ocorrencias, int limite = 1000);

    // The liveness of one heartbeat value as the ERP returned it; `lida` receives the time when usable.
    static EstadoIntegrador estadoDaVerificacao(const QVariant& valor, const QDateTime& agora, QDateTime* lida);

    // The grid's and the command line's columns and cell texts.
    static QStringList titulos();
    static QStringList textos(const LinhaMonitor& linha);
    static QList<int> tiposOcorrencia() { return {0, 1, 2, 3, 4}; }
    static QString descricaoTipo(int tipo);
    static QString descricaoEstado(EstadoIntegrador estado);
    static QString formataIdade(qint64 segundos);
    static QString csv(const QList<LinhaMonitor>& linhas);

private:
    void leInstancias(const QDateTime& agora, QList<LinhaMonitor>& linhas, QStringList& erros);
    void leOcorrencias(const QDateTime& agora, QList<LinhaMonitor>& linhas, QStringList& erros);
    void lePendencias(LinhaMonitor& linha);

    AnaliseSessao& m_sessao;
    LojasAnalise& m_lojas;
    QString m_pastaTrabalho;
};
