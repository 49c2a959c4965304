// An ERP refusal is told by the words its message carries, whatever their case; the class name of a
// caught failure is the one the occurrence titles show.

#include "db/DbFailure.h"
#include "db/ErpRefusal.h"

#include <QTest>

#include <stdexcept>

// Feeds messages to ErpRefusal and compares the set of words it finds, then the groups those words
// fall into; separately, it throws several kinds of exception and reads back their class name and
// text. Each table row goes through its data columns to one freshly built object, so rows share
// nothing and may run in any order. Declaring the flag set as a metatype is what lets a whole set
// travel through a test column.
Q_DECLARE_METATYPE(ErpRefusal::Words)

class TestErpRefusal : public QObject {
    Q_OBJECT

private slots:
    // A word counts wherever its text occurs inside the message, so a longer word also brings
    // along the shorter ones it contains, and the expected sets must list them all.
    void words_data() {
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<ErpRefusal::Words>("palavras");

        using R = ErpRefusal;
        QTest::newRow("empty") << QString() << R::Words();
        QTest::newRow("a refusal that names none")
            << QStringLiteral("arithmetic exception, numeric overflow") << R::Words();
        QTest::newRow("product not registered")
            << QStringLiteral("exception 12 EXC_PROD_DIVERSOS Produto não cadastrado") << R::Words(R::ProdDiversos);
        QTest::newRow("no fiscal control, lower case")
            << QStringLiteral("exception exc_nao_tem_controle_fiscal") << R::Words(R::SemControleFiscal);
        QTest::newRow("conferred treasury carries CONFERIDA")
            << QStringLiteral("EXC_TES_CONFERIDA - Tesouraria conferida") << (R::TesConferida | R::Conferida);
        // EXC_EXISTE_CUPOM contains EXISTE_CUPOM, which contains EXISTE: one name in the message,
        // three flags. The next row lacks the EXC_ prefix and so gets only two.
        QTest::newRow("coupon exception carries both coupon words and EXISTE")
            << QStringLiteral("exception EXC_EXISTE_CUPOM") << (R::ExcExisteCupom | R::ExisteCupom | R::Existe);
        QTest::newRow("coupon word alone")
            << QStringLiteral("Existe_Cupom na tesouraria") << (R::ExisteCupom | R::Existe);
        // This key and the next differ only in the final digit, 2 or 4, so the whole name has to
        // match for the right flag to be set.
        QTest::newRow("operator key") << QStringLiteral(
                                             "violation of FOREIGN KEY constraint \"FK_TAB_CAIXA_MOV_TEMP_2\" on table")
                                      << R::Words(R::FkOperador);
        QTest::newRow("movement type key") << QStringLiteral("fk_tab_caixa_mov_temp_4") << R::Words(R::FkTipoMovimento);
        QTest::newRow("Portuguese text, any case")
            << QStringLiteral("Título já existente no financeiro") << (R::Existe | R::Existente);
        // The bare word sets one flag only; TesConferida needs the full exception name.
        QTest::newRow("conferred day") << QStringLiteral("data conferida") << R::Words(R::Conferida);
        QTest::newRow("receivable key") << QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_FLUXO\"")
                                        << R::Words(R::PkFluxo);
        QTest::newRow("sequence register key")
            << QStringLiteral("constraint \"pk_tab_seq_cupom\"") << R::Words(R::PkSeqCupom);
        QTest::newRow("cancelled coupon key")
            << QStringLiteral("PK_TAB_CUPOM_CANCELADO") << R::Words(R::PkCupomCancelado);
        QTest::newRow("payment line key")
            << QStringLiteral("PK_TAB_CUPOM_FINALIZADORA") << R::Words(R::PkCupomFinalizadora);
        QTest::newRow("summary key") << QStringLiteral("constraint \"PK_TAB_MR\"") << R::Words(R::PkMapaResumo);
        // The English "conflicts" does not contain CONFLITO, so this message sets Deadlock alone.
        QTest::newRow("deadlock") << QStringLiteral("deadlock; update conflicts with concurrent update")
                                  << R::Words(R::Deadlock);
        QTest::newRow("lock conflict in Portuguese") << QStringLiteral("Conflito de bloqueio") << R::Words(R::Conflito);
        QTest::newRow("accented text around the words")
            << QStringLiteral("Conexão: título EXISTE; ação CONFLITO") << (R::Existe | R::Conflito);
    }

    void words() {
        QFETCH(QString, mensagem);
        QFETCH(ErpRefusal::Words, palavras);
        const ErpRefusal recusa(mensagem);
        // Compares the whole set, so a flag too many fails the row just as a missing one does.
        QCOMPARE(recusa.words(), palavras);
        // has() must agree with words() for every known word, absent ones included. Going through
        // kAll means a word added to that list is checked here without a new row.
        for (const ErpRefusal::Word w : ErpRefusal::kAll) {
            QCOMPARE(recusa.has(w), palavras.testFlag(w));
            // The word's own text, in any case, is found again.
            QVERIFY(ErpRefusal(QString::fromLatin1(ErpRefusal::text(w)).toLower()).has(w));
        }
    }

    // The two groups are asked separately, and no message here belongs to both.
    void groups_data() {
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("jaRegistrada");
        QTest::addColumn<bool>("conflito");

        QTest::newRow("duplicate") << QStringLiteral("registro já existe") << true << false;
        QTest::newRow("conferred") << QStringLiteral("EXC_TES_CONFERIDA") << true << false;
        QTest::newRow("deadlock") << QStringLiteral("DEADLOCK") << false << true;
        QTest::newRow("conflito") << QStringLiteral("conflito") << false << true;
        // PK_FLUXO is a known word, as the first table shows, yet it belongs to neither group:
        // being recognised is not enough to count as already registered or as a lock conflict.
        QTest::newRow("other") << QStringLiteral("PK_FLUXO") << false << false;
    }

    void groups() {
        QFETCH(QString, mensagem);
        QFETCH(bool, jaRegistrada);
        QFETCH(bool, conflito);
        const ErpRefusal recusa(mensagem);
        QCOMPARE(recusa.hasAny(ErpRefusal::kJaRegistrada), jaRegistrada);
        QCOMPARE(recusa.isLockConflict(), conflito);
    }

    void className_data() {
        // Selects the throw in className(), so the numbers here and the switch there must be
        // changed together.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("classe");
        QTest::newRow("a database failure") << 0 << QStringLiteral("QSqlError");
        QTest::newRow("a failure of another class") << 1 << QStringLiteral("EConvertError");
        QTest::newRow("a standard exception") << 2 << QStringLiteral("std::runtime_error");
        // The name is expected in its readable, qualified form; renaming the nested struct or this
        // class means changing this text.
        QTest::newRow("a class of its own") << 3 << QStringLiteral("TestErpRefusal::Propria");
    }

    void className() {
        QFETCH(int, caso);
        QFETCH(QString, classe);
        try {
            switch (caso) {
            case 0:
                throw DbFailure(QStringLiteral("Conexão recusada"));
            case 1:
                // The class name travels as text inside the failure, so the result must be
                // EConvertError although no C++ type of that name is thrown.
                throw DbFailure::ofClass(QStringLiteral("EConvertError"), QStringLiteral("valor"));
            case 2:
                throw std::runtime_error("falha");
            // Every value of caso throws. A branch that did not would skip the catch block, and
            // the row would pass without comparing anything.
            default:
                throw Propria();
            }
        } catch (const std::exception& e) {
            // Caught by reference to the base, which keeps the real object: the name has to come
            // from what was thrown, not from std::exception.
            QCOMPARE(exceptionClassName(e), classe);
        }
    }

    void failureText() {
        // Built as UTF-8 and read back as such, on any platform.
        const DbFailure f(QStringLiteral("Conexão perdida"), QStringLiteral("SELECT 1"));
        QCOMPARE(f.mensagem, QStringLiteral("Conexão perdida"));
        QCOMPARE(f.sql, QStringLiteral("SELECT 1"));
        // A failure built without naming a class takes the database one.
        QCOMPARE(f.classe, DbFailure::sqlClass());
        QCOMPARE(exceptionText(f), QStringLiteral("Conexão perdida"));
        // toStdString() gives UTF-8 bytes, so the accents survive only if exceptionText() decodes
        // what() as UTF-8 and not in the system's code page.
        QCOMPARE(exceptionText(std::runtime_error(QStringLiteral("ação").toStdString())), QStringLiteral("ação"));
    }

private:
    // Has no connection with DbFailure and carries no class text, so its name can only be taken
    // from its type.
    struct Propria : std::exception {
        const char* what() const noexcept override { return "propria"; }
    };
};

// Runs without any application object; nothing here uses an event loop.
QTEST_APPLESS_MAIN(TestErpRefusal)
#include "TestErpRefusal.moc"
