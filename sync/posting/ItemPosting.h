#pragma once

#include "db/ClientDataset.h"
#include "db/ReusableQuery.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <QSet>

#include <optional>

class DbConnection;
class SyncContext;

// Copies the items of the coupon in hand (CliItens of the reader) into the ERP's TAB_PRODUTO_PDV, one
// committed row per item, with the fiscal situation letter, ICMS rate and base and the ERP taxation code
// looked up in TAB_TRIBUTACAO. An item the ERP already holds is skipped with a warning, so a coupon can be
// posted again after a partial failure without doubling anything.
class ItemPosting {
public:
    explicit ItemPosting(SyncContext* ctx);
    ~ItemPosting();
    ItemPosting(const ItemPosting&) = delete;
    ItemPosting& operator=(const ItemPosting&) = delete;

    // How the last ProcessaItens ended. The cycle marks a coupon read whatever ProcessaItens returns, so
    // whoever calls it and wants no item lost must tell these apart.
    enum class Outcome {
        AllPosted,    // every item is in the ERP (posted now or before), or the PDV posts no items
        ItemsRefused, // final refusals, the coupon goes on: an item with unusable values is left out and
                      // the rest are posted; a product the company's rule refuses ends the pass at it, and
                      // the items after it are not posted
        Stopped,      // the pass ended early on a database failure: later items were not tried
    };

    // True when every item was posted or skipped as already posted, or when the PDV takes no items.
    bool ProcessaItens();
    Outcome lastOutcome() const { return m_outcome; }

    // Situation letter, ICMS rate and ICMS base of the current CliItens row for the point-of-sale taxation
    // code Tribut (decimal text). The outputs are cleared first, so a failed lookup never leaves another
    // item's taxation behind; false when it failed (already recorded as an occurrence).
    bool AtribuiTributacao(const QString& Tribut, double& ValICMS, double& ValBCICMS, QString& DesSitTrib);
    // Number of ERP taxation rows of the code (0 when none or on failure), left in CDSTributacao on the first.
    // Rows with a daily-summary base code are preferred.
    int SelecionaTributacao(const QString& pCOD_TRIBUTACAO_PDV);

    ClientDataset CliConsTrib;   // the taxation row AtribuiTributacao read last
    ClientDataset CDSTributacao; // the rows SelecionaTributacao found

    // The statements as sent, for the SQL catalogue and the tests.
    static const QStringList& sqlInsert();
    static QStringList sqlValidaPdv();
    static QStringList sqlValidaItemCupom();
    static QStringList sqlItensDoCupom();
    static QStringList sqlConsTrib();
    static QStringList sqlTributacao(bool comBaseMapaResumo);

private:
    struct Item;
    static QStringList montaInsert();
    enum class InsertResult { Posted, Refused, Retry, Failed };

    std::optional<bool> pdvRecebeItens(QString* erro);
    std::optional<bool> itemJaPostado(const Item& item, QString* erro);
    std::optional<bool> cupomTemItens(QString* erro);
    bool leItem(Item* item, QString* erro) const;
    void mostraStatus(int contador, int total);
    // A lock conflict asks for another attempt while podeRepetir holds; after that it stops the pass.
    InsertResult insereItem(const Item& item, int contador, bool podeRepetir);
    void bindInsert(QSqlQuery& insert, const Item& item);
    QSqlQuery* comando(std::optional<QSqlQuery>& slot, const QStringList& lines, QString* erro);
    void liberaComandos();
    void registraErroDaPassagem(const QString& mensagem);
    static QString valorTexto(double value);

    SyncContext* m_ctx;
    Outcome m_outcome = Outcome::AllPosted;
    bool m_inPass = false;

    // The insert repeated for every item. It is kept from pass to pass only while its last run committed
    // its own transaction (m_insertLivre): then it holds no transaction and the next run starts a fresh one,
    // as the first run of a new statement would. A statement that was prepared but never run still holds
    // the transaction of its preparation, and a failed write keeps its own open transaction (and with it
    // a snapshot that would stop seeing what others committed): those end with the pass. A reopened
    // connection (m_insertSerial) has killed it.
    std::optional<QSqlQuery> m_insert;
    bool m_insertLivre = false;
    quint64 m_insertSerial = 0;
    quint64 m_insertTransaction = 0; // the transaction it was prepared in, 0 for none
    // Master data, read once per posting run.
    ReusableQuery m_validaPdv;
    ReusableQuery m_consTrib;
    ReusableQuery m_tributacaoBcMr;
    ReusableQuery m_tributacao;
    // Sequence numbers of the items posted in this pass, for the duplicate check of a coupon that had
    // nothing in the ERP when the pass began.
    QSet<int> m_postadosNaPassagem;
};
