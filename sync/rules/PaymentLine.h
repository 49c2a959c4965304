#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QtGlobal>

// One payment line of a coupon (a row of the point of sale's financeiro, CliSelFinc) as the posting steps
// hold it once read: the coupon it belongs to and the columns the steps take. A step fills what it uses;
// the rest keeps its default.
struct LinhaDePagamento {
    int loja = 0;
    int pdv = 0;
    qint64 cupom = 0;
    QDateTime dia; // DATAPROC, at midnight
    QTime hora;    // DES_HORA

    QString codCliente;        // COD_CLIENTE
    QString numCgcCnpj;        // NUM_CGC_CNPJ, the document typed at the till
    QString codBarra;          // COD_BARRA, the cheque's CMC-7 line, trimmed
    int codBanco = 0;          // COD_BANCO, 0 when none
    QString numDocto;          // NUM_DOCTO, the typed cheque's number, trimmed
    QVariant vencimentoCheque; // DTA_VENCIMENTO_CHEQUE
    QString valRecebido;       // VAL_RECEBIDO as the point of sale wrote it
    // Bound as read, a null included.
    QVariant codSupervisor;
    QVariant numSeqFin;
    QVariant codOperador;
};
