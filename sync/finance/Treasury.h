#pragma once

#include "db/ClientDataset.h"
#include "db/ReusableQuery.h"
#include "rules/PaymentLine.h"
#include "rules/TreasuryRules.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class SyncContext;

// The cash-desk ledger of the ERP (TAB_CAIXA_MOV_TEMP): for each payment line of a coupon, and for each
// movement line of a non-fiscal coupon, the money the line brings into the PDV's drawer and the change that
// leaves it. Every row is an on-line posting (STATUS_ONLINE 'S'), so the ERP can tell it from what its users
// typed; nothing is written once the ERP has conferred the store's PDV and day.
//
// Amounts are kept as ten-thousandths of a real, as the ledger's column holds them, and worked out from the
// decimal text the reader gives, so no cent is lost on the way.
class Treasury {
public:
    explicit Treasury(SyncContext* ctx);

    // The payment line in hand, as the process-wide X says: 1 the fiscal line of CliSelFinc (the financial
    // posting), 0 the movement line of CliSelFinc2 (the non-fiscal coupons). CliEntidade is the ERP payment
    // method already found for the line (COD_ENTIDADE, NUM_TIPO). Records its own failures.
    void ProcessaTesouraria(const ClientDataset& CliEntidade);
    // The two callers: the financial posting with its fiscal line, and the non-fiscal coupons with the line
    // and entity SalesLog holds (its ProcessaTesouraria hook). Each sets X before posting.
    void ProcessaTesourariaFinanceiro(const ClientDataset& CliEntidade);
    void ProcessaTesourariaNaoFiscal(int x, const ClientDataset& entidade);

    // True when the ERP has conferred the treasury of that store, PDV and day (any status but 0), and also
    // when the question could not be answered: a caller must then leave the day alone.
    bool verificaTesourariaConferida(int pLoja, int pPdv, const QDateTime& pData);

    // Key of the group of coupons already warned about a conferred treasury (vsTesConf): PDV, store and the
    // day, whatever the time of the coupon, so consecutive coupons of one day are warned about once.
    static QString chaveTesConf(int pdv, int loja, const QDate& dia);

    // The movement type of the coupon's function, read by ProcessaTesouraria.
    ClientDataset CliTipoMov;

    static QStringList QryVerificaConfTes();
    static QStringList QryVerificaTesConferida();
    // QryTesourariaTemp and QryTesourariaTempCV send the same insert.
    static QStringList QryTesourariaTemp();

private:
    struct Linha;
    using Movimento = TreasuryRules::Movimento;
    struct Falha;
    enum class Destino { Recebido, Principal, TrocoCV, TrocoCartao };

    void processa(int modo, const ClientDataset& entidade);
    bool tesourariaJaConferida();
    Linha leLinha(int modo, const ClientDataset& entidade) const;
    bool leTipoMov(Linha& linha);
    bool insere(ReusableQuery& statement, const Linha& linha, const Movimento& mov, Falha* falha);
    void registraFalhaInsert(Destino destino, const Linha& linha, const Movimento& mov, const Falha& falha);
    void registraFalhaEtapa7(const Linha& linha, const Movimento& mov, const Falha& falha);
    bool registraCadastroAusente(const QString& texto1, const QString& texto2, const Linha& linha, const Movimento& mov,
                                 const Falha& falha);

    SyncContext* m_ctx;
    // Read for every coupon, never kept for a run: the ERP's users confer days while the program runs.
    ReusableQuery m_verificaConfTes;
    ReusableQuery m_verificaTesConferida;
    ReusableQuery m_tipoMov;
    ReusableQuery m_tesourariaTemp;
    ReusableQuery m_tesourariaTempCV;
};
