#include "AnaliseKorva.h"

QString PR_CarregaKorva(const QString& pastaTrabalho, KorvaAnalise& korva)
{
    Q_UNUSED(pastaTrabalho);
    korva = {};
    return QStringLiteral("KORVA.XML não encontrado");
}
