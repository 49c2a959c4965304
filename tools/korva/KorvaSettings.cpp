/*
 * Maps the setting names typed on the korva command line to the columns of KORVA.XML. One table
 * holds each name with its column, a flag for passwords and a help text; korvaSettings hands out
 * the whole table and findKorvaSetting searches it by name. The write command goes from name to
 * column through the search, while show and settings walk the table from top to bottom, so its
 * order is the order of their output.
 */
#include "KorvaSettings.h"

#include "config/KorvaField.h"

const QList<KorvaSetting>& korvaSettings() {
    // Built on the first call and kept until the program ends, so references and pointers into it
    // can be held without copying. The third value marks a secret: show masks that setting's
    // value, so a new password entry needs true here. It has no effect on write.
    static const QList<KorvaSetting> settings = {
        {QStringLiteral("erp-server"), KorvaField::ErpServer, false,
         QStringLiteral("servidor do ERP (\"localhost\": arquivo local)")},
        {QStringLiteral("erp-engine"), KorvaField::ErpEngine, false,
         QStringLiteral("0/1 Firebird, 2 SQL Server, 3 Oracle")},
        {QStringLiteral("erp-database"), KorvaField::ErpDatabase, false,
         QStringLiteral("banco do ERP (caminho, nome ou conexão Oracle)")},
        {QStringLiteral("erp-driver-lib"), KorvaField::ErpDriverLib, false,
         QStringLiteral("biblioteca do driver do ERP (LIBNAME_GST)")},
        {QStringLiteral("erp-vendor-lib"), KorvaField::ErpVendorLib, false,
         QStringLiteral("biblioteca cliente do ERP")},
        {QStringLiteral("erp-admin-user"), KorvaField::ErpAdminUser, false,
         QStringLiteral("usuário administrador do ERP (Oracle)")},
        {QStringLiteral("erp-admin-password"), KorvaField::ErpAdminPassword, true,
         QStringLiteral("senha do administrador do ERP")},
        {QStringLiteral("erp-user"), KorvaField::ErpUser, false, QStringLiteral("usuário da aplicação no ERP")},
        {QStringLiteral("erp-password"), KorvaField::ErpPassword, true,
         QStringLiteral("senha do usuário da aplicação")},
        {QStringLiteral("status-cli"), KorvaField::StatusCli, false,
         QStringLiteral("cadastro automático de clientes (1 ligado)")},
        {QStringLiteral("credit-limit"), KorvaField::CrPadrao, false,
         QStringLiteral("limite de crédito padrão (ex.: 300,00)")},
        {QStringLiteral("cod-st-pdv"), KorvaField::CodStPdv, false,
         QStringLiteral("status dos clientes cadastrados automaticamente")},
        {QStringLiteral("pos-server"), KorvaField::PosServer, false, QStringLiteral("servidor da frente de caixa")},
        {QStringLiteral("pos-database"), KorvaField::PosDatabase, false, QStringLiteral("banco da frente de caixa")},
        {QStringLiteral("pos-engine"), KorvaField::PosEngine, false,
         QStringLiteral("0 MySQL, 1 Firebird, 2 SQL Server, 3 Oracle")},
        {QStringLiteral("pos-user"), KorvaField::PosUser, false, QStringLiteral("usuário da frente de caixa")},
        {QStringLiteral("pos-password"), KorvaField::PosPassword, true, QStringLiteral("senha da frente de caixa")},
        {QStringLiteral("pos2-server"), KorvaField::Pos2Server, false,
         QStringLiteral("segunda conexão do Quentara: servidor")},
        {QStringLiteral("pos2-database"), KorvaField::Pos2Database, false,
         QStringLiteral("segunda conexão do Quentara: banco")},
        {QStringLiteral("pos2-user"), KorvaField::Pos2User, false,
         QStringLiteral("segunda conexão do Quentara: usuário")},
        {QStringLiteral("pos2-password"), KorvaField::Pos2Password, true,
         QStringLiteral("segunda conexão do Quentara: senha")},
        {QStringLiteral("pos-port"), KorvaField::PosPort, false,
         QStringLiteral("porta da frente de caixa (vazio: 3306)")},
    };
    return settings;
}

// Compares names exactly, case included, and returns the first match: "erp-user" is found, while
// "ERP-User" gives nullptr, which callers must test before use. The pointer refers to the static
// table and must not be deleted.
const KorvaSetting* findKorvaSetting(const QString& name) {
    for (const KorvaSetting& s : korvaSettings())
        if (s.name == name)
            return &s;
    return nullptr;
}
