#include "ResumoVendas.h"

bool calculaDiferenca(const LinhaResumo&) { return false; }

ResumoVendas::ResumoVendas(AnaliseSessao& sessao, LojasAnalise& lojas) : m_sessao(sessao), m_lojas(lojas) {}

QString ResumoVendas::pesquisa(const QDate&, const QDate&, const QList<int>&, QList<LinhaResumo>& linhas)
{
    linhas.clear();
    return QStringLiteral("não implementado");
}

QString resumoCsv(const QList<LinhaResumo>&) { return {}; }
