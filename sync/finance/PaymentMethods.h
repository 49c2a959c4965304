#pragma once

#include "db/ReusableQuery.h"

#include <QString>
#include <QStringList>

class ClientDataset;
class DbFailure;
class SyncContext;

// Copies the payment lines of the coupon in hand into the ERP's TAB_CUPOM_FINALIZADORA, the ERP's record
// of how each coupon was paid: one row per fiscal payment line with a received value and one per
// non-fiscal line, whatever the payment method. Also tells the payment kind of a till key in a store.
class PaymentMethods {
public:
    explicit PaymentMethods(SyncContext* ctx);

    // The fiscal payment lines (CliCupomFinalizadoras) of the current coupon.
    void ProcessaCupomFinalizadora();
    // The non-fiscal lines (CliCupomFinalizadorasNF) of the current coupon.
    void ProcessaCupomFinalizadoraNF();
    // TAB_ENTIDADE.NUM_TIPO of the method behind a two-digit till key in a store; 0 when the key has no
    // method there, or on a recorded failure.
    int RetornaTipoFin(const QString& ZFinaliz, int ZLoja);

    // Key and kind of the last fiscal line posted; the financial posting works them out again for its own.
    QString ZFinaliz;
    int TipoFinCupom = 0;

    static QStringList QryInsereCupomFin();
    static QStringList QryEntidade();
    static QStringList QryBuscaTipoPDV();

private:
    int buscaTipoPdv(int numFuncao);
    // The insert, with the line's store, day, coupon, PDV and operator bound.
    QSqlQuery& insertDaLinha(const ClientDataset& linha);
    void insere();
    // A line that failed: rolled back; true when the ERP holds the line already (an earlier pass posted it),
    // which is no failure and the walk goes on; else the failure is recorded and the walk ends.
    bool jaPostada(const ClientDataset& linha, const DbFailure& falha);
    void registraFalha(const ClientDataset& linha, const DbFailure& falha);

    SyncContext* m_ctx;
    ReusableQuery m_insereCupomFin;
    ReusableQuery m_buscaTipoPdv;
    ReusableQuery m_tipoFin;
    QSqlQuery* m_insert = nullptr;
};
