#include "cycle/CouponReader.h"

#include "context/SyncContext.h"
#include "cycle/ReaderSql.h"
#include "data/TDMTabFRENTE.h"
#include "util/DateText.h"

#include <QSqlQuery>

bool CouponReader::abreCliCupom(SyncContext& ctx, QString* erro, int deslocamento) {
    const bool aberto = deslocamento > 0 ? CliCupom.open(ctx.frente->ZConnectFrtRtg, ReaderSql::ZQryCupomAPartirDe(),
                                                         {{QStringLiteral(":pDeslocamento"), deslocamento}})
                                         : CliCupom.open(ctx.frente->ZConnectFrtRtg, ReaderSql::ZQryCupom());
    if (!aberto) {
        *erro = CliCupom.lastError();
        return false;
    }
    CliCupom.first();
    if (!CliCupom.eof())
        CliCupomAfterScroll(ctx);
    return true;
}

bool CouponReader::proximo(SyncContext& ctx) {
    if (!CliCupom.next())
        return false;
    CliCupomAfterScroll(ctx);
    return true;
}

void CouponReader::CliCupomAfterScroll(SyncContext& ctx) {
    DbConnection& frente = ctx.frente->ZConnectFrtRtg;
    const QVariantMap params{{QStringLiteral(":pCUPOM"), nroCupom()},
                             {QStringLiteral(":pPDV"), pdv()},
                             {QStringLiteral(":pLOJA"), codLoja()},
                             {QStringLiteral(":pDATA"), dataProc()}};
    QVariantMap paramsItens = params;
    paramsItens.insert(QStringLiteral(":pDATA"), dataProc().date());

    struct Detalhe {
        ClientDataset* dataset;
        QStringList sql;
        const QVariantMap* params;
        const char* titulo;
    };
    const QStringList cfe{
        QStringLiteral("    SELECT "),
        QStringLiteral("     Coalesce(cfe.PK_CFE,'') as PK_CFE"),
        QStringLiteral("    , Coalesce(Cfe.CFE,'') as CFE"),
        QStringLiteral("    , coalesce(Cfe.Chave_acesso,'') as Chave_acesso"),
        QStringLiteral("    , coalesce(Cfe.cofins,'') as COFINS"),
        QStringLiteral("    , coalesce(cfe.PIS,'') as PIS"),
        QStringLiteral("    , coalesce(Cfe.numero_SERIE_SAT,'') as numero_SERIE_SAT"),
        QStringLiteral("    , coalesce(Cfe.Status,'') as Status"),
        QStringLiteral("    from cfe "),
        QStringLiteral("    WHERE cfe.cupom                        =:pCUPOM"),
        QStringLiteral("    AND   cfe.numero_loja                  =:pLOJA"),
        QStringLiteral("    AND   cfe.PDV                          =:pPDV"),
        QStringLiteral("    AND   Date_Format(Cfe.DATA,'%d/%m/%Y') = Date_Format(:pDATA,'%d/%m/%Y')")};
    const Detalhe detalhes[] = {
        {&CliItens, ReaderSql::ZQryItens(), &paramsItens, "CliCupomAfterScroll CliItens"},
        {&CliSelFinc, ReaderSql::QrySelFinc(), &params, "CliCupomAfterScroll CliSelFinc"},
        {&CliSelFinc2, ReaderSql::QrySelFinc2(), &params, "CliCupomAfterScroll CliSelFinc2"},
        {&CliCupomFinalizadoras, ReaderSql::QryCupomFinalizadoras(), &params,
         "CliCupomAfterScroll CliCupomFinalizadoras"},
        {&CliCupomFinalizadorasNF, ReaderSql::QryCupomFinalizadorasNF(), &params,
         "CliCupomAfterScroll CliCupomFinalizadorasNF"},
        {&CliCFE, cfe, &params, "CliCupomAfterScroll qrCFE"},
    };
    m_falhaDetalhe.reset();
    m_diaVendaCancelada.reset();
    for (const Detalhe& d : detalhes) {
        d.dataset->close();
        if (!d.dataset->open(frente, d.sql, *d.params)) {
            if (!m_falhaDetalhe)
                m_falhaDetalhe = FalhaDetalhe{QString::fromUtf8(d.titulo), d.dataset->lastError()};
            d.dataset->close();
        } else {
            d.dataset->first();
        }
    }
}

std::optional<CouponReader::VendaCancelada> CouponReader::vendaCancelada(SyncContext& ctx, QString* erro) {
    DbConnection& frente = ctx.frente->ZConnectFrtRtg;
    // The bounds are days: a local midnight may not exist on a day whose clock jumps at 00:00.
    const QDate dia = dataProc().date();
    ClientDataset venda;
    if (!venda.open(frente, ReaderSql::ZQryVendaCancelada(),
                    {{QStringLiteral(":pCUPOM"), cupomCancelado()},
                     {QStringLiteral(":pLOJA"), codLoja()},
                     {QStringLiteral(":pPDV"), pdv()},
                     {QStringLiteral(":pDE"), dia.addDays(-1)},
                     {QStringLiteral(":pATE"), dia.addDays(1)}})) {
        *erro = venda.lastError();
        return std::nullopt;
    }
    VendaCancelada v;
    v.dia = dia;
    if (!venda.isEmpty()) {
        v.pendente = venda.asInteger(QStringLiteral("LV")) == 0;
        const QDate diaVenda = venda.asDate(QStringLiteral("DIA"));
        if (diaVenda.isValid())
            v.dia = diaVenda;
    }
    m_diaVendaCancelada = v.dia;
    return v;
}

void CouponReader::fechaCupomEItens() {
    CliCupom.close();
    CliItens.close();
}

QString CouponReader::descricaoTrace() const {
    if (CliCupom.eof())
        return {};
    return QStringLiteral(" || Data: ") + DateText::DateTimeToStr(dataProc()) + QStringLiteral(" PDV: ") +
           QString::number(pdv()) + QStringLiteral(" Cupom: ") + QString::number(nroCupom());
}
