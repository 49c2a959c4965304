#pragma once
// The fields of KORVA.XML that the analysis program reads, already decoded (Decrypt1).
#include <QString>

struct KorvaAnalise {
    QString erpServidor;     // CAMPO_01
    QString erpEngine;       // CAMPO_03 as text: 0 Firebird, 3 Oracle
    QString erpBanco;        // CAMPO_05
    QString erpUsuario;      // CAMPO_08
    QString erpSenha;        // CAMPO_09
    QString frenteServidor;  // CAMPO_44
    QString frenteBanco;     // CAMPO_45
    QString frenteEngine;    // CAMPO_46 as text: 0 MySQL, 1 Firebird, 2 SQL Server, 3 Oracle
    QString frenteUsuario;   // CAMPO_47
    QString frenteSenha;     // CAMPO_48
    QString frente2Servidor; // CAMPO_60
    QString frente2Banco;    // CAMPO_61
    QString frente2Usuario;  // CAMPO_63
    QString frente2Senha;    // CAMPO_64
    QString frentePorta;     // CAMPO_77: the MySQL port shared with the integrator; empty for the default
};

// Finds and reads KORVA.XML in the working folder. On Windows the upper-cased path is used as is; on
// file systems that honour case the file is looked up in the folder without regard to case.
// Returns an empty text on success, else the exact message to show before the program ends
// ("KORVA.XML não encontrado" or the "Não foi possível abrir arquivo KORVA.XML..." text).
QString PR_CarregaKorva(const QString& pastaTrabalho, KorvaAnalise& korva);
