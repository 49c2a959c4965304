#pragma once
// The analysis program's three connections and its query catalogue, opened once at start-up.
#include "compare/AnaliseKorva.h"
#include "compare/CatalogoFrente.h"
#include "db/DbConnection.h"
#include <QSqlDatabase>
#include <QString>

class TDMFrente {
public:
    explicit TDMFrente(const QString& prefixoConexao = QStringLiteral("quentara"));
    ~TDMFrente();
    // Opens ConexaoFrente and ConexaoFrente2; empty on success, else "Erro Conexão Banco Frente : " + error.
    QString FN_ConectaBDFrente(int engine, const QString& banco, const QString& usuario, const QString& senha,
                               const QString& servidor, const QString& banco2, const QString& servidor2,
                               const QString& usuario2, const QString& senha2);
    QSqlDatabase ConexaoFrente() const;
    QSqlDatabase ConexaoFrente2() const;
    CatalogoFrente catalogo;
    int portaMySql = 0; // 0: the driver's default port

private:
    DbConnection m_frente, m_frente2;
};

class TDMGestao {
public:
    explicit TDMGestao(const QString& prefixoConexao = QStringLiteral("quentara"));
    ~TDMGestao();
    // Opens ConexaoGestao; empty on success, else "Erro Conexão Banco Gestão : " + error.
    QString FN_ConectaBDGestao(int engine, const QString& banco, const QString& servidor, const QString& usuario,
                               const QString& senha);
    QSqlDatabase ConexaoGestao() const;
    int engine = -1; // 0 Firebird, 3 Oracle

    // Statement texts of the ERP side. The summary procedure's text carries {IF Ora}/{IF FB} blocks that
    // are resolved by the connection's engine.
    static QStringList qrLojaTavarixLinhas();
    static QStringList qrStpResumoVendaLinhas();
    static QString resolveBlocos(const QStringList& linhas, int engineErp);
    static QString chamadaStpRelTesVda(int engineErp);

private:
    DbConnection m_gestao;
};

class AnaliseSessao {
public:
    explicit AnaliseSessao(const QString& prefixoConexao = QStringLiteral("quentara"));
    int BDFrente = 0;
    TDMFrente frente;
    TDMGestao gestao;
    // Both connections are tried; their messages are joined without separator. Empty on success.
    QString PR_ConectaBancos(const KorvaAnalise& korva);
    // Builds the catalogue for BDFrente; empty on success, else the message to show.
    QString PR_MontaQuerys(const KorvaAnalise& korva);
};
