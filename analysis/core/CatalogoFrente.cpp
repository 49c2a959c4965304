/*
 * Records the point-of-sale engine number and returns statement texts unchanged.
 */
#include "CatalogoFrente.h"

QString CatalogoFrente::FN_MontaQuerysFrente(int bdFrente)
{
    engine = bdFrente;
    return {};
}

QString CatalogoFrente::aplicaMacroLoja(const QString& texto, const QList<int>& lojasFrente)
{
    Q_UNUSED(lojasFrente);
    return texto;
}
