// Any bytes as KORVA.XML: loading ends with a status and, when it opens, every column decodes.

#include "config/KorvaConfig.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One file for the whole run: creating a temporary file per input would dominate the time.
    static QTemporaryFile* file = [] {
        auto* f = new QTemporaryFile;
        if (!f->open())
            std::abort();
        return f;
    }();
    file->resize(0);
    file->seek(0);
    file->write(reinterpret_cast<const char*>(data), qint64(size));
    file->flush();

    KorvaConfig cfg;
    QString detail;
    const KorvaConfig::Status status = cfg.load(file->fileName(), &detail);
    if (status == KorvaConfig::Status::Ok) {
        if (!cfg.isOpen())
            std::abort();
        for (int n = 1; n <= KorvaConfig::kColumnCount; ++n) {
            // Decoding keeps the length: the scrambling works one character at a time.
            if (cfg.decoded(n).size() != cfg.raw(n).size())
                std::abort();
        }
        (void)KorvaConvert::StrToIntDef(cfg.decoded(3), 0);
        (void)KorvaConvert::StrToFloatDef(cfg.decoded(20), 300, QLocale(QLocale::Portuguese, QLocale::Brazil));
    } else if (cfg.isOpen() || detail.isEmpty()) {
        std::abort(); // a refused file always says why and holds nothing
    }
    return 0;
}
