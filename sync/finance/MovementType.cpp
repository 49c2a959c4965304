/*
 * Turns a till function into an ERP movement type through two reads, the second keyed by what the
 * first one found.
 */
#include "finance/MovementType.h"

#include "db/ClientDataset.h"
#include "finance/PaymentMethods.h"

MovementType::MovementType()
    : m_traducao(PaymentMethods::QryBuscaTipoPDV(), ReusableQuery::Leitura::Cadastro),
      m_tipo(SQLQryTipoMov(), ReusableQuery::Leitura::Cadastro) {}

QStringList MovementType::SQLQryTipoMov() {
    return {QStringLiteral("SELECT "),           QStringLiteral("  COD_TIPO,"), QStringLiteral("  STATUS_TIPO"),
            QStringLiteral("FROM TAB_TIPO_MOV"), QStringLiteral("WHERE"),       QStringLiteral("COD_TIPO =:COD_TIPO")};
}

// Writes *tipo only after both reads succeed; on false the caller's value is untouched.
bool MovementType::de(DbConnection& erp, int funcao, int* tipo, QString* erro) {
    int codigo = funcao;
    ClientDataset traducao;
    if (!m_traducao.read(erp, {{QStringLiteral(":COD_TIPO"), codigo}}, traducao, erro))
        return false;
    // Without a positive translation the function number itself is looked up as a type: 7 stays 7.
    if (traducao.asInteger(QStringLiteral("COD_TIPO")) > 0)
        codigo = traducao.asInteger(QStringLiteral("COD_TIPO"));
    ClientDataset linha;
    if (!m_tipo.read(erp, {{QStringLiteral(":COD_TIPO"), codigo}}, linha, erro))
        return false;
    *tipo = linha.isEmpty() ? 0 : linha.asInteger(QStringLiteral("COD_TIPO"));
    return true;
}
