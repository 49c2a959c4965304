// Procedure-call statements rewritten for each ERP engine: the input's lines, each engine code.

#include "posting/Cancellations.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList linhas =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    for (int bd = 0; bd <= 4; ++bd)
        (void)Cancellations::AcertProc(linhas, bd);
    return 0;
}
