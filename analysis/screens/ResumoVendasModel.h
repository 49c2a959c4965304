#pragma once

#include "compare/ResumoVendas.h"

#include <QAbstractTableModel>
#include <QList>

// MTDados of the sales summary: the rows of the last search, the difference filter and the highlight.
class ResumoVendasModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        DATA,
        LOJA,
        PDV,
        MAPA_GESTAO,
        MAPA_FRENTE,
        ITENS_GESTAO,
        ITENS_FRENTE,
        FINANC_GESTAO,
        FINANC_FRENTE,
        DIFERENCA_VALOR, // ERP items minus point-of-sale items
        SITUACAO,        // "Somente no Tavarix" for the ERP's own PDVs
        NumColunas
    };
    // True on an amount cell whose total disagrees (see differingPairs); such a cell is drawn bold and red.
    static constexpr int CelulaDivergenteRole = Qt::UserRole + 1;

    explicit ResumoVendasModel(QObject* parent = nullptr);

    // A model of one row, the totals of the rows given, for the strip under the grid: "Total" in the date
    // column, the store and PDV empty.
    void setTotais(const QList<LinhaResumo>& linhas);
    bool linhaDeTotais() const { return m_totais; }

    void setLinhas(const QList<LinhaResumo>& linhas);
    const QList<LinhaResumo>& todas() const { return m_linhas; }
    // The rows as the grid shows them (the filter respected).
    QList<LinhaResumo> visiveis() const;
    const LinhaResumo& linha(int row) const;

    // "DIFERENCA = 'True'": only the difference rows.
    void setFiltroDiferenca(bool ligado);
    bool filtroDiferenca() const { return m_filtro; }
    // Difference rows drawn yellow; the screen turns it off while the filter is on.
    void setDestaque(bool ligado);
    bool destaque() const { return m_destaque; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "R$ 1.234,56"
    static QString formataMoeda(double valor);
    // What a disagreeing amount cell gives for `role` (text colour, bold font, tooltip, the mark itself);
    // invalid for the other roles.
    static QVariant marcaDivergente(int role);

private:
    void refazVisiveis();
    QList<LinhaResumo> m_linhas;
    QList<int> m_visiveis;
    bool m_filtro = false;
    bool m_destaque = false;
    bool m_totais = false;
};
