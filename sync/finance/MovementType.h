#pragma once

#include "db/ReusableQuery.h"

#include <QString>
#include <QStringList>

class DbConnection;

// The ERP movement type of a point-of-sale function, as the receivables carry it: the ERP's translation of
// the function (TAB_TIPO_MOV.COD_TIPO_PDV) when it has one, then the type's own row; 0 when the ERP does not
// know the type. Both are master data, read once per posting run.
class MovementType {
public:
    MovementType();

    // false and *erro when a read failed.
    bool de(DbConnection& erp, int funcao, int* tipo, QString* erro);

    static QStringList SQLQryTipoMov();

private:
    ReusableQuery m_traducao;
    ReusableQuery m_tipo;
};
