/*
 * Shared helpers that create the pages' common widgets and read or fill them. preencheLojas stores
 * each store's code as item data beside its description, and lojaSelecionada reads it back, so the
 * two must agree on that layout. Created widgets belong to the parent passed in.
 */
#include "shell/ShellControls.h"

#include "ui/TMensagemSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGroupBox>
#include <QPlainTextEdit>

#include <algorithm>

namespace ShellControls {

QPlainTextEdit* criaMemo(QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

QComboBox* criaLookupLoja(QWidget* parent, const QString& nome) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(nome);
    combo->setMinimumWidth(320);
    combo->setPlaceholderText(QStringLiteral(" "));
    return combo;
}

QDateEdit* criaData(QWidget* parent, const QString& nome) {
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(nome);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setMinimumWidth(120);
    return edit;
}

void preencheLojas(QComboBox* combo, const QList<QPair<int, QString>>& lojas) {
    // Listeners hear nothing of the refill, so a caller that depends on the selection must react
    // itself.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto& [codigo, descricao] : lojas)
        combo->addItem(descricao, codigo);
    // The earlier choice is not restored: the operator has to pick a store again.
    combo->setCurrentIndex(-1);
}

int lojaSelecionada(const QComboBox* combo) {
    // 0 stands for no selection, so it cannot double as a store code.
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

bool verificaMarcacaoChecksGroupBox(const QGroupBox* grupo) {
    // The search is recursive, so boxes inside nested containers count too, hidden or disabled
    // ones included; a group without boxes gives false.
    const QList<QCheckBox*> boxes = grupo->findChildren<QCheckBox*>();
    return std::any_of(boxes.cbegin(), boxes.cend(), [](const QCheckBox* b) { return b->isChecked(); });
}

void mensagemErro(const QString& texto) {
    TMensagemSistema::Mensagem(QStringLiteral("Erro"), texto, TMensagemSistema::IconError);
}

} // namespace ShellControls
