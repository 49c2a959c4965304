/*
 * Answers store lookups with fixed values: nothing on offer, 0 for either number lookup, and store
 * 1 as the sole point-of-sale store, with both texts cleared.
 */
#include "LojasAnalise.h"

LojasAnalise::LojasAnalise(AnaliseSessao& sessao) : m_sessao(sessao) {}
QString LojasAnalise::abre() { return {}; }
QList<int> LojasAnalise::lojasOferecidas() const { return {}; }
int LojasAnalise::buscaLojaTavarix(int) const { return 0; }
int LojasAnalise::buscaLojaFrente(int) const { return 0; }
void LojasAnalise::carregaVariaveisLoja(const QList<int>&, QString& vLojas, QString& vLojasFrente,
                                        QList<int>& lojasFrente) const
{
    vLojas.clear();
    vLojasFrente.clear();
    lojasFrente = {1};
}
