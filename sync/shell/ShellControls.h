#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPlainTextEdit;
class QWidget;

// Controls built the same way on several pages of the integrator's window.
namespace ShellControls {

// What a date picker that can be left empty holds while it is empty.
inline const QDate kDataVazia{1900, 1, 1};

// A read-only memo in a fixed font, lines not wrapped.
QPlainTextEdit* criaMemo(QWidget* parent);
// The store lookups of the "Processos" pages: the point of sale's stores, none picked at first.
QComboBox* criaLookupLoja(QWidget* parent, const QString& nome);
// A date picker with the calendar, dd/mm/yyyy, at today.
QDateEdit* criaData(QWidget* parent, const QString& nome);
// Fills a store lookup with (store number, DESCRICAO), none picked.
void preencheLojas(QComboBox* combo, const QList<QPair<int, QString>>& lojas);
// The store picked in a lookup (its point-of-sale number); 0 when none is picked.
int lojaSelecionada(const QComboBox* combo);
// True when a box of the group is ticked.
bool verificaMarcacaoChecksGroupBox(const QGroupBox* grupo);
void mensagemErro(const QString& texto);

} // namespace ShellControls
