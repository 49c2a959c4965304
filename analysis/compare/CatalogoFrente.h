#pragma once
// Point-of-sale statement texts for one engine (0 MySQL, 1 Firebird, 2 SQL Server, 3 Oracle), built
// once after the connections are open. Any other engine leaves every text empty.
#include <QList>
#include <QString>
#include <QStringList>

struct CatalogoFrente {
    int engine = -1;
    bool lojasPelaConexao2 = false; // engine 0 reads the store list through ConexaoFrente2
    QString qrLojas, qrPdvVendas, qrTotalItens, qrTotalFinanceiro, qrTotalMapa, qrTotItensCoo, qrTotFinancCoo,
        qrTotTribFrente, qrTotSemTrib, qrCupomItemNegativo;

    // FN_MontaQuerysFrente: empty on success, else "Erro ao Montar Querys Banco Frente : " + error.
    QString FN_MontaQuerysFrente(int bdFrente);
    // The &PLOJA macro filled from store numbers (never from typed text).
    static QString aplicaMacroLoja(const QString& texto, const QList<int>& lojasFrente);
    // The two sub-selects shared by the SQL Server (2) and Oracle (3) statements, as lines; empty for
    // other engines. The item lines are the union itself; the payment lines are its middle level.
    static QStringList subSelectItens(int bdFrente, bool porPdv);
    static QStringList subSelectFinanceiro(int bdFrente, bool porPdv);
};
