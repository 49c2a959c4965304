#include "cycle/CycleDriver.h"

#include "core/SyncContext.h"
#include "cycle/ReaderSql.h"

namespace CycleDriver {

static QString texto(const QStringList& linhas)
{
    return linhas.join(QLatin1Char('\n'));
}

void SetSQL(SyncContext& ctx)
{
    for (const QStringList& sql : {ReaderSql::ZQryCupom(), ReaderSql::ZQryItens(), ReaderSql::ZQryMR(),
                                   ReaderSql::QryCupomFinalizadorasNF(), ReaderSql::QryCupomFinalizadoras(),
                                   ReaderSql::QrySelFinc(), ReaderSql::QrySelFinc2()})
        ctx.trace.ModoDepuracao(texto(sql));
}

QList<QPair<QString, QString>> catalogoSql(SyncContext&)
{
    return {
        {QStringLiteral("(FRENTE) - Capa do Cupom"), texto(ReaderSql::ZQryCupom())},
        {QStringLiteral("(FRENTE) - Itens do Cupom"), texto(ReaderSql::ZQryItens())},
        {QStringLiteral("(FRENTE) - Capa do Financeiro do Cupom"), texto(ReaderSql::QrySelFinc())},
        {QStringLiteral("(FRENTE) - Tab_Cupom_Finalizadora"), texto(ReaderSql::QryCupomFinalizadoras())},
        {QStringLiteral("(FRENTE) - Tab_Cupom_Finalizadora(Não Fiscal)"), texto(ReaderSql::QryCupomFinalizadorasNF())},
        {QStringLiteral("(FRENTE) - Mapa Resumo"), texto(ReaderSql::ZQryMR())},
        {QStringLiteral("(FRENTE) - Dados da Loja"), texto(Lojas::ZQryVerifCGC())},
    };
}

void ExecutaFrenteRetaguarda(SyncContext& ctx, const std::function<bool()>& fechamentoAutomatico)
{
    // The coupon road (pending list, gates, posting) is wired in here as it is built; a run with nothing
    // to read still ends with the follow-up jobs that the engine runs after it.
    Q_UNUSED(ctx);
    Q_UNUSED(fechamentoAutomatico);
}

} // namespace CycleDriver
