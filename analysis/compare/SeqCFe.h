#pragma once
// The CF-e (or NFC-e) numbering of one store over a period: the emitters the point of sale used, and for one
// of them every document number recorded there beside the key and record type the ERP holds for that number.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class AnaliseSessao;
class LojasAnalise;

// One row of the result table (MTDados).
struct RegistroCFe {
    int COD_LOJA = 0; // ERP store code
    QDate DTA_MOVIMENTO;
    int NUM_PDV = 0;
    int NUM_CUPOM_FISCAL = 0;
    QString NUM_SERIE_SAT;
    QString NUM_CFE_FRENTE;
    QString CHAVE_FRENTE;
    QString CHAVE_TAVARIX; // empty when the ERP has no such number
    QString TIPO_REGISTRO_FRENTE;
    QString TIPO_REGISTRO_TAVARIX;
    int NUM_CUPOM_CANCELADO = 0; // on a cancellation document, the coupon it cancels
    bool FLG_DIVERGENTE = false;
    bool FLG_REPROCESSA = false;
};

class SeqCFe {
public:
    SeqCFe(AnaliseSessao& sessao, LojasAnalise& lojas);

    // Point-of-sale statements for engine 0, 2 or 3 (empty for any other: the Firebird point of sale has
    // no such data). `nfce` chooses the emitter width inside the access key: 3 for an NFC-e store, else 9.
    static QStringList qrNumSerieCFELinhas(int bdFrente);
    static QStringList qrRegSeqCFeLinhas(int bdFrente, bool nfce);
    // ERP statements.
    static QStringList qrRegCFeRetLinhas();
    static QStringList qrVerificaCadNFCELinhas();

    // True when at least one PDV of the ERP store is flagged for NFC-e. Errors go to *erro.
    bool verificaCadNFCE(int lojaGestao, QString* erro);
    // alteraQueryCfeFrente: rebuilds both point-of-sale texts for the configured engine and the store's
    // width; an engine without texts keeps the ones it had. Empty on success, else the error text.
    QString alteraQueryCfeFrente(int lojaGestao);
    bool nfce() const { return m_nfce; }
    const QString& textoNumSerie() const { return m_qrNumSerieCFE; }
    const QString& textoRegSeq() const { return m_qrRegSeqCFe; }

    // buscaEquipamentosSAT: the store's emitters in the period, in the form of the store's width.
    QString buscaEquipamentosSAT(const QDate& inicio, const QDate& fim, int lojaFrente, QStringList& emissores);
    // efetuaPesquisaRegistros without the screen: the documents of one emitter beside the ERP's records.
    // `lojaFrente` and `lojaGestao` are passed to the statements as text, as the screen's store variables are.
    // Rows built before a failure stay in `linhas`. Empty on success, else the error text.
    QString pesquisaRegistros(const QDate& inicio, const QDate& fim, const QString& lojaFrente,
                              const QString& lojaGestao, const QString& emissor, QList<RegistroCFe>& linhas);

    // Schedules the coupons of the rows for re-posting (type 0), skipping those with a pending schedule.
    // `gravados` counts the rows written, also when a later one fails. Empty on success.
    QString agenda(const QList<RegistroCFe>& marcadas, int* gravados = nullptr);

private:
    AnaliseSessao& m_sessao;
    LojasAnalise& m_lojas;
    bool m_nfce = false;
    QString m_qrNumSerieCFE, m_qrRegSeqCFe;
};
