/*
 * Holds what both operator pages do alike with engine and stores, reaching each page's own combo
 * box and signal connections through the virtual lookupLoja and conectaMotor.
 */
#include "shell/OperatorPage.h"

#include "engine/SyncEngine.h"
#include "shell/ShellControls.h"

#include <QComboBox>

void OperatorPage::setEngine(SyncEngine* engine) {
    m_engine = engine;
    if (engine != nullptr)
        conectaMotor(engine);
}

void OperatorPage::setLojas(const QList<QPair<int, QString>>& lojas) {
    ShellControls::preencheLojas(lookupLoja(), lojas);
}

void OperatorPage::limpaLoja() {
    lookupLoja()->setCurrentIndex(-1);
}

int OperatorPage::lojaSelecionada() const {
    return ShellControls::lojaSelecionada(lookupLoja());
}
