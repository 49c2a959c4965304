/*
 * Joins the four version numbers with dots: 3, 1, 0, 7 gives 3.1.0.7.
 */
#include "app/Version.h"

QString FN_BuscaVersaoExe() {
    return QString::asprintf("%d.%d.%d.%d", VARNO_VERSION_MAJOR, VARNO_VERSION_MINOR, VARNO_VERSION_PATCH,
                             VARNO_VERSION_BUILD);
}
