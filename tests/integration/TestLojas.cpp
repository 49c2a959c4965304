// The point of sale's store list matched to the ERP stores by CNPJ, against real databases.

#include "SyncRig.h"

#include "context/Lojas.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

class TestLojas : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig;

    void exec(DbConnection& db, const QString& sql) {
        QSqlQuery q = db.newQuery();
        QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_rig.fecha(); }

    // The point of sale writes the CNPJ with its punctuation, the ERP without; an alphanumeric CNPJ keeps its
    // letters on both sides, so that its digits alone never stand for the store.
    void storesMatchedByCnpj() {
        for (const char* sql : {"INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) "
                                "VALUES (7, 'LOJA CENTRO', '11222333000181', 'N')",
                                "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) "
                                "VALUES (8, 'LOJA ALFA', '12ABC34501DE35', 'N')",
                                "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) "
                                "VALUES (9, 'SO OS DIGITOS', '123450135', 'N')"})
            exec(m_rig.erp(), QLatin1String(sql));
        exec(m_rig.pos(), QStringLiteral("INSERT INTO integracao.lojas_ativas (NUMERO_LOJA, CNPJ, RAZAO_SOCIAL) VALUES "
                                         "(3, '11.222.333/0001-81', 'CENTRO'), (4, '12.ABC.345/01DE-35', 'ALFA'), "
                                         "(5, ' 12.abc.345/01de-35', 'ALFA DIGITADA'), (6, '99.XYZ.999/0001-00', "
                                         "'SEM LOJA NO ERP')"));

        QString error;
        QVERIFY2(Lojas::abreCliVerifCGC(*m_rig.ctx, &error), qPrintable(error));
        QMap<int, int> erpDaLoja;
        for (const LojaAtiva& l : m_rig.ctx->CliVerifCGC)
            erpDaLoja.insert(l.codLojaFrente, l.codLojaErp);
        QCOMPARE(erpDaLoja, (QMap<int, int>{{3, 7}, {4, 8}, {5, 8}, {6, 0}}));
    }
};

QTEST_GUILESS_MAIN(TestLojas)
#include "TestLojas.moc"
