/*
 * Holds the point-of-sale and ERP sides of a session, both built with the same connection prefix.
 * Connection requests and statement assembly report their outcome as text, and here each returns a
 * fixed message.
 */
#include "AnaliseSessao.h"

TDMFrente::TDMFrente(const QString& prefixoConexao) { Q_UNUSED(prefixoConexao); }
TDMFrente::~TDMFrente() = default;
QString TDMFrente::FN_ConectaBDFrente(int, const QString&, const QString&, const QString&, const QString&,
                                      const QString&, const QString&, const QString&, const QString&)
{
    return QStringLiteral("Erro Conexão Banco Frente : ");
}
// A default-constructed QSqlDatabase is invalid: statements run on it fail with an error instead
// of reaching a database.
QSqlDatabase TDMFrente::ConexaoFrente() const { return {}; }
QSqlDatabase TDMFrente::ConexaoFrente2() const { return {}; }

TDMGestao::TDMGestao(const QString& prefixoConexao) { Q_UNUSED(prefixoConexao); }
TDMGestao::~TDMGestao() = default;
QString TDMGestao::FN_ConectaBDGestao(int, const QString&, const QString&, const QString&, const QString&)
{
    return QStringLiteral("Erro Conexão Banco Gestão : ");
}
QSqlDatabase TDMGestao::ConexaoGestao() const { return {}; }

AnaliseSessao::AnaliseSessao(const QString& prefixoConexao) : frente(prefixoConexao), gestao(prefixoConexao) {}
QString AnaliseSessao::PR_ConectaBancos(const KorvaAnalise&) { return QStringLiteral("não implementado"); }
QString AnaliseSessao::PR_MontaQuerys(const KorvaAnalise&) { return QStringLiteral("não implementado"); }
