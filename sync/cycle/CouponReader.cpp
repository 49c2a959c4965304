/*
 * Reads a page of pending coupons from the point of sale together with their details, so that
 * stepping through the list needs no further detail statement. Opening the list makes one pass
 * over it to gather the coupon keys, runs the six detail reads and groups their rows by key in
 * m_pagina. Each scroll then fills the detail datasets from that store, which therefore has to
 * belong to the list that is open. Only the look-up of a cancelled sale goes back to the database
 * for a single row.
 */
#include "cycle/CouponReader.h"

#include "context/SyncContext.h"
#include "cycle/ReaderSql.h"
#include "data/TDMTabFRENTE.h"
#include "util/DateText.h"

#include <QSet>
#include <QSqlQuery>

struct CouponReader::Detalhe {
    ClientDataset CouponReader::*dataset;
    // Also tells the details apart: leDetalhesDaPagina compares this pointer to find the CF-e
    // entry.
    QStringList (*porCupom)(); // the statement of one coupon
    const char* titulo;
    bool soDia;        // the day bound as a date, not as the coupon's time
    const char* ordem; // the order of the rows of one coupon, for a statement without one
    // The columns of a row that hold its coupon's key: number, store, PDV and day as dd/mm/yyyy.
    const char* colunas[4];
};

namespace {

// The key of a coupon's details: number, store, PDV and day as the statements compare them.
QString chaveDoCupom(qint64 cupom, int loja, int pdv, const QString& dia) {
    // The separators keep neighbouring numbers apart: coupon 12 of store 3 gives "12|3|..." and
    // coupon 1 of store 23 gives "1|23|...", where both would otherwise begin "123".
    return QString::number(cupom) + QLatin1Char('|') + QString::number(loja) + QLatin1Char('|') + QString::number(pdv) +
           QLatin1Char('|') + dia;
}

// Keys are compared as text, so this format has to match the day column of the detail rows
// exactly.
QString diaDoCupom(const QDateTime& dataProc) {
    return dataProc.date().toString(QStringLiteral("dd/MM/yyyy"));
}

const char* const kCfeDaPagina[4] = {"VARNO_CHAVE_CUPOM", "VARNO_CHAVE_LOJA", "VARNO_CHAVE_PDV", "VARNO_CHAVE_DIA"};

} // namespace

// The position in this table is also the index into m_pagina, and it decides which failure is
// reported when several details fail: the items come first.
const CouponReader::Detalhe CouponReader::kDetalhes[6] = {
    {&CouponReader::CliItens,
     ReaderSql::ZQryItens,
     "CliCupomAfterScroll CliItens",
     true,
     nullptr,
     {"NroCupom", "CodLoja", "Pdv", "DataProc"}},
    {&CouponReader::CliSelFinc,
     ReaderSql::QrySelFinc,
     "CliCupomAfterScroll CliSelFinc",
     false,
     "PK_FINANCEIRO",
     {"CUPOM", "NUMERO_LOJA", "PDV", "DataProc"}},
    {&CouponReader::CliSelFinc2,
     ReaderSql::QrySelFinc2,
     "CliCupomAfterScroll CliSelFinc2",
     false,
     nullptr,
     {"CUPOM", "NUMERO_LOJA", "PDV", "DATAPROC"}},
    {&CouponReader::CliCupomFinalizadoras,
     ReaderSql::QryCupomFinalizadoras,
     "CliCupomAfterScroll CliCupomFinalizadoras",
     false,
     "PK_FINANCEIRO",
     {"CUPOM", "NUMERO_LOJA", "PDV", "DataProc"}},
    {&CouponReader::CliCupomFinalizadorasNF,
     ReaderSql::QryCupomFinalizadorasNF,
     "CliCupomAfterScroll CliCupomFinalizadorasNF",
     false,
     nullptr,
     {"CUPOM", "NUMERO_LOJA", "PDV", "DataProc"}},
    {&CouponReader::CliCFE,
     ReaderSql::QryCFE,
     "CliCupomAfterScroll qrCFE",
     false,
     nullptr,
     {kCfeDaPagina[0], kCfeDaPagina[1], kCfeDaPagina[2], kCfeDaPagina[3]}},
};

bool CouponReader::abreCliCupom(SyncContext& ctx, QString* erro, int deslocamento) {
    const bool aberto = deslocamento > 0 ? CliCupom.open(ctx.frente->ZConnectFrtRtg, ReaderSql::ZQryCupomAPartirDe(),
                                                         {{QStringLiteral(":pDeslocamento"), deslocamento}})
                                         : CliCupom.open(ctx.frente->ZConnectFrtRtg, ReaderSql::ZQryCupom());
    if (!aberto) {
        *erro = CliCupom.lastError();
        // The previous page's rows stay in m_pagina, since they are only cleared once a new list
        // is open.
        return false;
    }
    // This walks the list to its end, hence the return to the first row afterwards. A detail that
    // fails here does not make the opening fail; it shows up later in falhaDetalhe.
    leDetalhesDaPagina(ctx);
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

void CouponReader::leDetalhesDaPagina(SyncContext& ctx) {
    // Cleared before the early return below, so that neither rows nor failures of the last page
    // can reach a coupon of this one.
    for (DetalheDaPagina& d : m_pagina)
        d = DetalheDaPagina();
    // The page's keys, each once; a row without a date has no details (it waits before any step reads them).
    struct Chave {
        qint64 cupom;
        int loja;
        int pdv;
        QDateTime data;
    };
    QList<Chave> chaves;
    QSet<QString> vistas;
    for (bool ha = CliCupom.first(); ha; ha = CliCupom.next()) {
        const QString chave = chaveDoCupom(nroCupom(), codLoja(), pdv(), diaDoCupom(dataProc()));
        if (dataProc().isValid() && !vistas.contains(chave)) {
            vistas.insert(chave);
            chaves << Chave{nroCupom(), codLoja(), pdv(), dataProc()};
        }
    }
    // With no key there is nothing to bind; the scroll then opens the six datasets empty.
    if (chaves.isEmpty())
        return;
    DbConnection& frente = ctx.frente->ZConnectFrtRtg;
    for (int d = 0; d < 6; ++d) {
        const Detalhe& detalhe = kDetalhes[d];
        const bool cfe = detalhe.porCupom == ReaderSql::QryCFE;
        const int n = int(chaves.size());
        const QStringList sql =
            cfe ? ReaderSql::QryCFEDaPagina(n)
                : ReaderSql::paraVariosCupons(detalhe.porCupom(), n, QString::fromLatin1(detalhe.ordem));
        QVariantMap params;
        // Each coupon has its own four placeholders, told apart by its index, so a page of 100
        // distinct coupons binds 400 values.
        for (int i = 0; i < n; ++i) {
            const Chave& c = chaves.at(i);
            params.insert(ReaderSql::placeholderDoCupom(QStringLiteral(":pCUPOM"), i), c.cupom);
            params.insert(ReaderSql::placeholderDoCupom(QStringLiteral(":pPDV"), i), c.pdv);
            params.insert(ReaderSql::placeholderDoCupom(QStringLiteral(":pLOJA"), i), c.loja);
            params.insert(ReaderSql::placeholderDoCupom(QStringLiteral(":pDATA"), i),
                          detalhe.soDia ? QVariant(c.data.date()) : QVariant(c.data));
        }
        DetalheDaPagina& lido = m_pagina[d];
        QList<QSqlRecord> rows;
        QSqlError erro;
        // A failure is stored with its own detail only, and the remaining details are still read.
        if (!frente.read(sql.join(QLatin1Char('\n')), params, &rows, &erro)) {
            lido.falha = FalhaDetalhe{QString::fromUtf8(detalhe.titulo), DbConnection::errorText(erro)};
            continue;
        }
        for (QSqlRecord& r : rows) {
            // The key is rebuilt from the row's own columns and must equal the one made from the
            // list. The day has to arrive as text: 05/03/2024 matches, while a date value would
            // turn into 2024-03-05 and its rows would never be found.
            const QString chave = chaveDoCupom(r.value(QString::fromLatin1(detalhe.colunas[0])).toLongLong(),
                                               r.value(QString::fromLatin1(detalhe.colunas[1])).toInt(),
                                               r.value(QString::fromLatin1(detalhe.colunas[2])).toInt(),
                                               r.value(QString::fromLatin1(detalhe.colunas[3])).toString());
            if (cfe) // the key's columns are the page's, not the coupon's statement's
                for (const char* coluna : kCfeDaPagina)
                    r.remove(r.indexOf(QString::fromLatin1(coluna)));
            // Appending keeps the order in which the statement returned the rows of a coupon.
            lido.linhas[chave] << r;
        }
    }
}

void CouponReader::CliCupomAfterScroll(SyncContext& ctx) {
    Q_UNUSED(ctx);
    const QString chave = chaveDoCupom(nroCupom(), codLoja(), pdv(), diaDoCupom(dataProc()));
    // Both values belong to the previous row; a day left here would be taken for that of this
    // row's cancelled sale.
    m_falhaDetalhe.reset();
    m_diaVendaCancelada.reset();
    for (int d = 0; d < 6; ++d) {
        ClientDataset& dataset = this->*kDetalhes[d].dataset;
        const DetalheDaPagina& lido = m_pagina[d];
        if (lido.falha) {
            dataset.close();
            if (!m_falhaDetalhe)
                m_falhaDetalhe = lido.falha;
            continue;
        }
        // A key without rows yields an empty list, so the dataset is open and empty. That differs
        // from the closed dataset of a failed read.
        dataset.openWith(dataProc().isValid() ? lido.linhas.value(chave) : QList<QSqlRecord>());
    }
}

std::optional<CouponReader::VendaCancelada> CouponReader::vendaCancelada(SyncContext& ctx, QString* erro) {
    DbConnection& frente = ctx.frente->ZConnectFrtRtg;
    // The bounds are days: a local midnight may not exist on a day whose clock jumps at 00:00.
    const QDate dia = dataProc().date();
    // A local dataset, so the pending list stays on its row and the details stay filled.
    ClientDataset venda;
    // A cancellation on 10/03 binds 09/03 and 11/03 as its bounds.
    if (!venda.open(frente, ReaderSql::ZQryVendaCancelada(),
                    {{QStringLiteral(":pCUPOM"), cupomCancelado()},
                     {QStringLiteral(":pLOJA"), codLoja()},
                     {QStringLiteral(":pPDV"), pdv()},
                     {QStringLiteral(":pDE"), dia.addDays(-1)},
                     {QStringLiteral(":pATE"), dia.addDays(1)}})) {
        *erro = venda.lastError();
        return std::nullopt;
    }
    // A sale that is not found leaves pendente false, so the cancellation is not held back and
    // keeps its own day. A sale found with LV 0 is pending.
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

// The other detail datasets and m_pagina keep their contents until the next page is opened.
void CouponReader::fechaCupomEItens() {
    CliCupom.close();
    CliItens.close();
}

// CycleDriver hooks this to the trace for a whole run, so it is also called while the list is
// closed or past its last row.
QString CouponReader::descricaoTrace() const {
    if (CliCupom.eof())
        return {};
    return QStringLiteral(" || Data: ") + DateText::DateTimeToStr(dataProc()) + QStringLiteral(" PDV: ") +
           QString::number(pdv()) + QStringLiteral(" Cupom: ") + QString::number(nroCupom());
}
