#pragma once
// The point-of-sale and ERP store lists and the mapping between their codes by CNPJ digits.
#include <QList>
#include <QString>

class AnaliseSessao;

struct LojaFrente {
    int codLoja = 0;
    QString numCgc, desLoja, desFantasia;
};
struct LojaGestao {
    int codLoja = 0;
    QString numCgc; // trimmed
};

class LojasAnalise {
public:
    explicit LojasAnalise(AnaliseSessao& sessao);
    // Opens the lists when they hold no rows. Empty on success, else the error text.
    QString abre();
    const QList<LojaFrente>& frente() const { return m_frente; }
    const QList<LojaGestao>& gestao() const { return m_gestao; }
    // PR_CarregaLojas: the ERP codes offered on a screen, in the point-of-sale list's order.
    QList<int> lojasOferecidas() const;
    int buscaLojaTavarix(int lojaFrente) const; // 0 when there is none
    int buscaLojaFrente(int lojaGestao) const;  // 0 when there is none
    // carregaVariaveisLoja for the checked ERP codes (in list order): vLojas, vLojasFrente and the
    // point-of-sale numbers behind vLojasFrente (1 stands for a first store without counterpart).
    void carregaVariaveisLoja(const QList<int>& marcadas, QString& vLojas, QString& vLojasFrente,
                              QList<int>& lojasFrente) const;

private:
    AnaliseSessao& m_sessao;
    QList<LojaFrente> m_frente;
    QList<LojaGestao> m_gestao;
};
