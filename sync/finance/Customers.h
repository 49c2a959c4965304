#pragma once

#include "db/ClientDataset.h"
#include "finance/DueDates.h"
#include "finance/MovementType.h"
#include "rules/PaymentLine.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class SyncContext;

// The customer side of the financial posting: finds the ERP customer behind what the operator typed at
// the till (code, CPF or CNPJ), registers the issuer of an unknown cheque as "CADASTRO AUTOMATICO" with
// the cheque's receivable, and notes coupons whose receivables the ERP has handed to another holder.
class Customers {
public:
    explicit Customers(SyncContext* ctx);

    // ERP code of the customer for the reference CodCliente (a code, a CPF or a CNPJ, as typed), 0 when
    // none. Tries the code, the document at 11 and 14 digits, then documents ending in the same digits;
    // a customer registered by people comes first, an automatic registration of the document only when there
    // is none (so an issuer is registered once). An alphanumeric CNPJ, in any case and punctuation, is
    // looked up whole and nothing else is tried. CliCodCliTavarix stays on the customer found (DES_CLIENTE,
    // NUM_CGC and the rest are read from it). Records its own failures and then answers 0.
    int BuscaCodCliTavarixNOVO(const QString& CodCliente);

    // Registers the issuer of the current cheque line (reader's CliSelFinc) as a new customer with the
    // store's next code when StatusCli is 1, links it to the coupon's store, advances the code counter and
    // posts the cheque's receivable against it; each write in its own transaction, each failure recorded
    // and the next step tried. The payment method is the current row of CliEntidade, which the caller
    // must point at its dataset first.
    void CadastroAutomatico();

    // Records a type-4 occurrence for every receivable of the coupon that the ERP has passed to another
    // holder since the online posting wrote it. Nothing else changes.
    void CriaLogTransfTitularidade(const QDateTime& pData, int pLoja, int pPDV, qint64 pCupom);

    // The customer's agreement code (TAB_CLIENTE.COD_CONVENIO), 0 when none or on a recorded failure.
    int RetornaCodConv(int CodCli);

    // The customer found by the last lookup.
    ClientDataset CliCodCliTavarix;
    // The payment method in hand (TAB_ENTIDADE with its store row), owned by the financial posting.
    const ClientDataset* CliEntidade = nullptr;
    // The line's accounting key (the financial posting's, 0 when the line has none), for the receivable.
    int codChaveCtb = 0;

    // The statements as sent, for the SQL catalogue and the tests.
    static QStringList QryCodCliTavarix();
    static QStringList QryProxCod();
    static QStringList SQLIBCadCli();
    static QStringList SQLINSCLILOJA();
    static QStringList SQLUpdProxCod();
    static QStringList QryInsereFluxoCadastro();
    static QStringList qrValidaTransTit();
    static QStringList QryRetornaCodConv();

    // The document of the cheque's issuer: COD_CLIENTE as 11 digits when the typed document has at most 11
    // characters (a person), else as 14 (a company, without punctuation or blanks, letters upper-cased). Throws
    // std::invalid_argument when a person's COD_CLIENTE is not a number.
    static QString CNPJCPF(const QString& codCliente, const QString& numCgcCnpj);
    // The document part of a lookup: the last `largura` characters, trimmed, zero-padded, cut to width.
    static QString documento(const QString& id, int largura);

private:
    using Linha = LinhaDePagamento;
    void buscaCliente(const QString& strCgcCpfCod, const QVariant& intCgcCpfCod, bool aceitaAutomatico);
    // The documented search by code, document and end of document, taking automatic registrations or not.
    void procuraCliente(const QString& CodCliente, bool aceitaAutomatico);
    int bancoDoErp(int codBanco);
    int codTipoDoCupom();
    int proximoCodigo(const Linha& linha);
    // confirma = false leaves the statement in the open transaction, which a later one commits; a refused
    // statement then keeps what the transaction already holds.
    bool executaNoCadastro(const QStringList& sql, const QVariantMap& valores, QString* erro, bool confirma = true);
    void insereFluxo(const Linha& linha, int CodProxValor, const QString& cnpjCpf);

    SyncContext* m_ctx;
    DueDates m_dueDates;
    MovementType m_tipoMovimento;
};
