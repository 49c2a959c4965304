#include "KorvaSettings.h"

const QList<KorvaSetting>& korvaSettings()
{
    static const QList<KorvaSetting> settings = {
        {QStringLiteral("erp-server"), 1, false, QStringLiteral("servidor do ERP (\"localhost\": arquivo local)")},
        {QStringLiteral("erp-engine"), 3, false, QStringLiteral("0/1 Firebird, 2 SQL Server, 3 Oracle")},
        {QStringLiteral("erp-database"), 5, false, QStringLiteral("banco do ERP (caminho, nome ou conexão Oracle)")},
        {QStringLiteral("erp-driver-lib"), 6, false, QStringLiteral("biblioteca do driver do ERP (LIBNAME_GST)")},
        {QStringLiteral("erp-vendor-lib"), 7, false, QStringLiteral("biblioteca cliente do ERP")},
        {QStringLiteral("erp-admin-user"), 8, false, QStringLiteral("usuário administrador do ERP (Oracle)")},
        {QStringLiteral("erp-admin-password"), 9, true, QStringLiteral("senha do administrador do ERP")},
        {QStringLiteral("erp-user"), 13, false, QStringLiteral("usuário da aplicação no ERP")},
        {QStringLiteral("erp-password"), 14, true, QStringLiteral("senha do usuário da aplicação")},
        {QStringLiteral("status-cli"), 19, false, QStringLiteral("cadastro automático de clientes (1 ligado)")},
        {QStringLiteral("credit-limit"), 20, false, QStringLiteral("limite de crédito padrão (ex.: 300,00)")},
        {QStringLiteral("cod-st-pdv"), 21, false, QStringLiteral("status dos clientes cadastrados automaticamente")},
        {QStringLiteral("pos-server"), 44, false, QStringLiteral("servidor da frente de caixa")},
        {QStringLiteral("pos-database"), 45, false, QStringLiteral("banco da frente de caixa")},
        {QStringLiteral("pos-engine"), 46, false, QStringLiteral("0 MySQL, 1 Firebird, 2 SQL Server, 3 Oracle")},
        {QStringLiteral("pos-user"), 47, false, QStringLiteral("usuário da frente de caixa")},
        {QStringLiteral("pos-password"), 48, true, QStringLiteral("senha da frente de caixa")},
        {QStringLiteral("pos2-server"), 60, false, QStringLiteral("segunda conexão do Quentara: servidor")},
        {QStringLiteral("pos2-database"), 61, false, QStringLiteral("segunda conexão do Quentara: banco")},
        {QStringLiteral("pos2-user"), 63, false, QStringLiteral("segunda conexão do Quentara: usuário")},
        {QStringLiteral("pos2-password"), 64, true, QStringLiteral("segunda conexão do Quentara: senha")},
        {QStringLiteral("pos-port"), 77, false, QStringLiteral("porta da frente de caixa (vazio: 3306)")},
    };
    return settings;
}

const KorvaSetting* findKorvaSetting(const QString& name)
{
    for (const KorvaSetting& s : korvaSettings())
        if (s.name == name)
            return &s;
    return nullptr;
}
