#pragma once

#include "db/ClientDataset.h"
#include "db/ReusableQuery.h"
#include "finance/Customers.h"
#include "finance/DueDates.h"
#include "finance/MovementType.h"
#include "finance/PaymentMethods.h"
#include "rules/InstalmentRules.h"
#include "rules/PaymentLine.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SyncContext;

// The receivables of a sale coupon. Every payment line of the coupon is matched to its ERP payment method
// and, for the kinds that make a receivable, posted into TAB_FLUXO: analytically (one row per instalment,
// the partner being the customer or, for cards, the store) or synthetically (one row per store, method
// and day that later lines of any PDV add to). The treasury posting of the line follows through the hook.
class FinancialPosting {
public:
    explicit FinancialPosting(SyncContext* ctx);

    // Walks the current coupon's payment lines (CliSelFinc) from first to last.
    void ProcessaFinanceiro();
    // The analytic receivable of the current payment line, one TAB_FLUXO row per instalment.
    void ProcessaFinAnalitico();
    // Adds the current payment line to the day's synthetic receivable of its store and method.
    void ProcessaFinSintetico();

    // True when the ERP shows the payment line as financed (TAB_CUPOM_PDV.FLG_FINANCEIRO); also true
    // after a recorded failure, so that nothing is tried again on a guess.
    bool verificaExistenciaFinanceiro(const QDateTime& pData, int pLoja, int pPdv, qint64 pCupom, int pSeqFin);
    // The customer's agreement code, 0 when none.
    int RetornaCodConv(int CodCli);
    // The next accounting key of the ERP's engine; 0 for an engine without one. Failures reach the caller.
    int RetornaProxCOD_CHAVE_CTB();

    // The treasury posting of the line in hand, run for every line whose method exists. Wired by the
    // engine; a missing hook skips the treasury.
    std::function<void()> ProcessaTesouraria;

    // The line's payment method (TAB_ENTIDADE with its store row) and the line's store as a partner,
    // reopened for every payment line; the treasury posting reads them too.
    ClientDataset CliEntidade;
    ClientDataset CliLojaFinanc;

    // The statement that gives the next accounting key on an engine (BD), empty when it has none.
    static QString sqlProxChaveCtb(int BD);
    // The analytic insert for a payment kind: kind 1 carries the card columns, kind 2 the cheque columns,
    // kinds 3 and 4 the agreement code, every other kind only the common columns.
    static QStringList QryUptTabFluxoAnalitico(int tipo);
    static QStringList QryUptTabFluxoSintetico();
    static QStringList QryVerificaConfTes();
    static QStringList QryVerifDPF();
    static QStringList QryDadosdaLoja();
    static QStringList QryLojaFinanc();
    static QStringList QryVerifExistFinanceiro();
    static QStringList QryExisteLanc();
    static QStringList QryAtualizaFluxo();
    // The mark of a payment line that reached the day's synthetic receivable: its TAB_CUPOM_PDV row (one
    // per coupon line) flagged financed, set in the same transaction as the amount.
    static QStringList QryMarcaSintetico();
    static QStringList QryInsereMarcaSintetico();

private:
    using Linha = LinhaDePagamento;
    struct Condicao;
    struct Parametros;

    // Works out, for the coupon's payment lines, the numbers their receivables and synthetic marks go
    // under in the ERP (InstalmentRules::sequenciasNoErp); sequenciaNoErp gives the current line's.
    void numeraLinhas();
    int sequenciaNoErp(bool marca) const;
    bool tesourariaConferida(const Linha& l);
    Condicao condicaoDePagamento(int codCliente);
    int bancoDoErp(const QString& banco);
    int tipoMovimento();
    static QString dumpParametros(const QStringList& linhas, const Parametros& p);
    bool executaInsercao(ReusableQuery& statement, const Parametros& p, QString* erro);
    bool somaUmaVez(ReusableQuery& statement, const Parametros& p, const Linha& l, const QDate& dia, int seqFin,
                    QString* erro);
    void registraFalhaSintetico(const Linha& l, const QString& titulo, const QString& texto, const QString& erro);

    SyncContext* m_ctx;
    InstalmentRules::SequenciasNoErp m_sequencias;
    PaymentMethods m_formas;
    Customers m_clientes;
    DueDates m_vencimentos;

    ReusableQuery m_entidade;
    ReusableQuery m_lojaFinanc;
    // The treasury status is no master data: the ERP's users confer days while the program runs, so it
    // is read for every line.
    ReusableQuery m_verificaConfTes;
    ReusableQuery m_verifDPF;
    ReusableQuery m_dadosDaLoja;
    ReusableQuery m_buscaBanco;
    MovementType m_tipoMovimento;
    ReusableQuery m_verifExistFinanceiro;
    ReusableQuery m_existeLanc;
    ReusableQuery m_atualizaFluxo;
    ReusableQuery m_insereSintetico;
    ReusableQuery m_marcaSintetico;
    ReusableQuery m_insereMarcaSintetico;
    ReusableQuery m_insereCartao;
    ReusableQuery m_insereCheque;
    ReusableQuery m_insereConvenio;
    ReusableQuery m_insereOutros;
};
