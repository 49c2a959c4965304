/*
 * Shows the occurrences of one store in a dialog, with a table of one-line cells above and the
 * full texts of the current row below. The constructor copies the list and fills the table once;
 * afterwards the only thing that changes is the text box, through mostraTextos. A table row and
 * its entry in m_ocorrencias share the same index, so the table must not be sorted or have rows
 * inserted without mapping the index.
 */
#include "screens/TfrmOcorrenciasLoja.h"

#include "screens/TelasComuns.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The entries are displayed in the order received. The heading announces newest first, so the
// caller has to pass them already sorted that way.
TfrmOcorrenciasLoja::TfrmOcorrenciasLoja(int codLoja, const QString& desLoja,
                                         const QList<OcorrenciaMonitor>& ocorrencias, QWidget* parent)
    : QDialog(parent), m_ocorrencias(ocorrencias) {
    setObjectName(QStringLiteral("TfrmOcorrenciasLoja"));
    setWindowTitle(QStringLiteral("Ocorrências da loja %1").arg(codLoja));
    resize(1100, 620);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);
    QLabel* rotuloBarra = nullptr;
    // The bar starts with an empty caption; the label comes back through rotuloBarra and gets its
    // text below.
    principal->addWidget(TelasComuns::barraTitulo(QStringLiteral("pnTitulo"), QString(), this, &rotuloBarra));
    lblLoja = rotuloBarra;
    lblLoja->setObjectName(QStringLiteral("lblLoja"));
    // For store 7 named "Centro" with three entries this gives "Loja 7 - Centro · 3 ocorrência(s),
    // ...". With an empty name the dash goes too, leaving "Loja 7 · 3 ocorrência(s), ...".
    lblLoja->setText(QStringLiteral("Loja %1%2 · %3 ocorrência(s), da mais recente à mais antiga")
                         .arg(codLoja)
                         .arg(desLoja.isEmpty() ? QString() : QStringLiteral(" - ") + desLoja)
                         .arg(ocorrencias.size()));

    // The order here has to match that of celulas in the loop and the column numbers in the width
    // calls; a new column means changing all three.
    const QStringList titulos{QStringLiteral("Data Log"),     QStringLiteral("Tipo Log"),
                              QStringLiteral("Data Cupom"),   QStringLiteral("PDV"),
                              QStringLiteral("Cupom Fiscal"), QStringLiteral("Título"),
                              QStringLiteral("Ocorrência"),   QStringLiteral("Observação")};
    dbgOcorrencias = new QTableWidget(int(ocorrencias.size()), int(titulos.size()), this);
    dbgOcorrencias->setObjectName(QStringLiteral("dbgOcorrencias"));
    dbgOcorrencias->setHorizontalHeaderLabels(titulos);
    dbgOcorrencias->verticalHeader()->hide();
    dbgOcorrencias->verticalHeader()->setDefaultSectionSize(22);
    dbgOcorrencias->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgOcorrencias->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgOcorrencias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < ocorrencias.size(); ++r) {
        const OcorrenciaMonitor& o = ocorrencias.at(r);
        // An invalid date formats as an empty string, so a missing log or receipt date leaves its
        // cell blank.
        const QStringList celulas{o.data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                  MonitorIntegracao::descricaoTipo(o.tipo),
                                  o.dataCupom.toString(QStringLiteral("dd/MM/yyyy")),
                                  QString::number(o.pdv),
                                  QString::number(o.cupom),
                                  o.titulo,
                                  o.excecao,
                                  o.texto};
        for (int c = 0; c < celulas.size(); ++c)
            dbgOcorrencias->setItem(r, c, new QTableWidgetItem(celulas.at(c)));
    }
    dbgOcorrencias->setColumnWidth(0, 135);
    dbgOcorrencias->setColumnWidth(1, 150);
    dbgOcorrencias->setColumnWidth(2, 100);
    dbgOcorrencias->setColumnWidth(3, 45);
    dbgOcorrencias->setColumnWidth(4, 105);
    dbgOcorrencias->setColumnWidth(5, 200);
    dbgOcorrencias->setColumnWidth(6, 250);
    // The last column, "Observação", has no width of its own because it fills what the other seven
    // leave.
    dbgOcorrencias->horizontalHeader()->setStretchLastSection(true);

    memoTextos = new QPlainTextEdit(this);
    memoTextos->setObjectName(QStringLiteral("memoTextos"));
    memoTextos->setReadOnly(true);

    auto* divisao = new QSplitter(Qt::Vertical, this);
    divisao->addWidget(dbgOcorrencias);
    divisao->addWidget(memoTextos);
    divisao->setStretchFactor(0, 3);
    divisao->setStretchFactor(1, 2);
    principal->addWidget(divisao, 1);

    auto* rodape = new QFrame(this);
    rodape->setObjectName(QStringLiteral("pnButton"));
    auto* layoutRodape = new QHBoxLayout(rodape);
    layoutRodape->setContentsMargins(6, 3, 6, 3);
    layoutRodape->addStretch(1);
    btnFechar = TelasComuns::botaoPlano(QStringLiteral("btnFecharOcorrencias"), QStringLiteral("Fechar"), rodape);
    layoutRodape->addWidget(btnFechar);
    principal->addWidget(rodape);

    // accept() ends the exec() of a caller that opened the window modally.
    connect(btnFechar, &QToolButton::clicked, this, &QDialog::accept);
    // Reacts to the current cell rather than to clicks, so moving with the arrow keys updates the
    // texts as well. Only the new row matters; a move within the same row writes the same text
    // again.
    connect(dbgOcorrencias, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { mostraTextos(row); });
    if (!ocorrencias.isEmpty())
        dbgOcorrencias->selectRow(0);
    // Called directly because an empty list has no row to select: no signal would come and the box
    // would stay blank instead of showing its notice. Otherwise it shows row 0, the one just
    // selected.
    mostraTextos(ocorrencias.isEmpty() ? -1 : 0);
}

void TfrmOcorrenciasLoja::mostraTextos(int row) {
    // Row -1 means that no cell is current. The notice appears only if the list itself is empty;
    // with entries present, the box is just cleared.
    if (row < 0 || row >= m_ocorrencias.size()) {
        memoTextos->setPlainText(m_ocorrencias.isEmpty() ? QStringLiteral("Nenhuma ocorrência registrada.")
                                                         : QString());
        return;
    }
    const OcorrenciaMonitor& o = m_ocorrencias.at(row);
    // All six values go into a single arg() call, which replaces the markers in one pass. With
    // chained calls, a "%1" inside a value, as in a LIKE pattern of the SQL, could be taken for a
    // marker. The SQL is shown here alone; the table has no column for it.
    memoTextos->setPlainText(QStringLiteral("%1 · %2\n\nTítulo: %3\nOcorrência: %4\nObservação: %5\nSQL: %6")
                                 .arg(o.data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                      MonitorIntegracao::descricaoTipo(o.tipo), o.titulo, o.excecao, o.texto, o.sql));
}
