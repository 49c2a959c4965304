/*
 * Gives grids their shared behaviour: sorting by value, a find bar, a notice for an empty grid,
 * search shortcuts and the message after an export. Sorting runs through a proxy model that turns
 * both cells into keys, ranks the keys by kind and compares within a kind; two proxies can be
 * linked so that one takes its keys from the other's source. The find bar reads the grid's own
 * model, so behind a proxy it walks the rows in sorted order. A grid gets its proxy first, then
 * the link and the notice, which look the model up once when they are set up.
 */
#include "screens/GridTools.h"

#include "ui/TMensagemSistema.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>

namespace {

// What a key is, so that values of different kinds never compare by accident: empty cells first, then
// numbers, then dates, then text.
int rank(const QVariant& key) {
    if (!key.isValid() || key.isNull())
        return 0;
    switch (key.typeId()) {
    case QMetaType::Double:
        return 1;
    case QMetaType::QDateTime:
        return 2;
    default:
        return 3;
    }
}

// Reduces a cell's value to the forms that rank() tells apart: an invalid value, a double, a
// QDateTime or a string. A new numeric type must be added to this list, or it goes through its
// text form instead.
QVariant asKey(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return value.toDouble();
    case QMetaType::QDate:
        // A plain date counts as midnight of its day, so it compares with date-times and comes
        // before any later hour of the same day.
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return value.toDateTime();
    default:
        break;
    }
    const QString text = value.toString();
    // A cell holding only spaces is as empty as one with no value, and sorts with those instead of
    // among the texts.
    if (text.trimmed().isEmpty())
        return {};
    const QVariant parsed = GridSortProxy::parseText(text);
    return parsed.isValid() ? parsed : QVariant(text);
}

} // namespace

// -------------------------------------------------------------------------------------------- sorting

GridSortProxy::GridSortProxy(QObject* parent) : QSortFilterProxyModel(parent), m_collator(QLocale()) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

GridSortProxy* GridSortProxy::install(QTableView* grid, QAbstractItemModel* source) {
    auto* proxy = new GridSortProxy(grid);
    proxy->setSourceModel(source);
    // The proxy is a child of the grid and goes with it; the source model's ownership is left as
    // it was.
    grid->setModel(proxy);
    // No column sorted until the operator asks: the rows come in the order the search gave them.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->horizontalHeader()->setSectionsClickable(true);
    // Enabling sorting sorts at once by whatever column the header indicates, so the indicator has
    // to be cleared before this call.
    grid->setSortingEnabled(true);
    grid->horizontalHeader()->setToolTip(QStringLiteral("Clique no título de uma coluna para ordenar por ela"));
    return proxy;
}

void GridSortProxy::linkAligned(QTableView* first, QTableView* second) {
    auto* a = qobject_cast<GridSortProxy*>(first->model());
    auto* b = qobject_cast<GridSortProxy*>(second->model());
    // Both grids must have been through install() already; if either has another kind of model,
    // nothing is linked.
    if (!a || !b)
        return;
    // The grid clicked sorts by its own values; the other one follows it, title indicator included, and
    // keeps following it for the rows of the next search.
    auto segue = [](GridSortProxy* lider, QTableView* outra, GridSortProxy* seguidora) {
        return [=](int coluna, Qt::SortOrder ordem) {
            // sort() does nothing when column and order are those in hand: the keys changed, so sort again.
            lider->m_keySource = nullptr;
            // The follower may have led the previous sort, and this grid may still hold the
            // other's keys: its key source has been reset above, so from here it reads its own
            // cells.
            lider->sort(coluna, ordem);
            lider->invalidate();
            seguidora->m_keySource = lider->sourceModel();
            {
                // Without the blocker the follower's header would announce the change, and its own
                // link would make it the leader. The blocked signal also keeps the view from
                // sorting, hence the explicit sort() below.
                const QSignalBlocker calado(outra->horizontalHeader());
                outra->horizontalHeader()->setSortIndicator(coluna, ordem);
            }
            seguidora->sort(coluna, ordem);
            seguidora->invalidate();
        };
    };
    // The other grid is the context object, so a link ends when either of the two grids is
    // destroyed.
    QObject::connect(first->horizontalHeader(), &QHeaderView::sortIndicatorChanged, second, segue(a, second, b));
    QObject::connect(second->horizontalHeader(), &QHeaderView::sortIndicatorChanged, first, segue(b, first, a));
}

QVariant GridSortProxy::parseText(const QString& raw) {
    QString text = raw.trimmed();
    if (text.isEmpty())
        return {};
    // Dates as the grids write them, with or without the time.
    for (const char* format : {"dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"}) {
        // The whole text has to fit the format, so the order of the formats does not matter:
        // "31/12/2026 08:15" fails the first two and is taken by the third.
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    // Amounts: "R$ 1.234,56", "-R$ 1,00", "R$ -1,00"; a trailing "%" is a rate.
    bool negative = false;
    // The sign may stand before or after the currency mark, so it is looked for twice. "R$
    // -1.234,56" loses "R$" first, then its minus, and ends as -1234.56.
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text = text.mid(1).trimmed();
    }
    if (text.startsWith(QLatin1String("R$")))
        text = text.mid(2).trimmed();
    // The rate is not divided by 100: "12,5%" gives 12.5, and so sorts beside a plain "12,5".
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    if (text.startsWith(QLatin1Char('-'))) {
        negative = !negative;
        text = text.mid(1).trimmed();
    }
    // Dots are accepted only as thousands separators in full groups of three: "1.234" is 1234,
    // while "12.5" and "1.23" do not match and stay text.
    static const QRegularExpression number(QStringLiteral("^(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?$"));
    if (!number.match(text).hasMatch())
        return {};
    // The dots go before the comma becomes one: "1.234,56" turns into "1234,56" and then
    // "1234.56". The other way round, the decimal point would be removed too.
    text.remove(QLatin1Char('.'));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return {};
    return negative ? -value : value;
}

QVariant GridSortProxy::sortKey(const QModelIndex& index) {
    // The value in the user role wins, then the shown text, then the check state. An invalid user
    // value means the cell has none of its own, and the next source is tried.
    const QVariant own = index.data(Qt::UserRole);
    if (own.isValid() && !own.isNull()) {
        // A value kept as the database gave it: a number in the machine's form ("1234.5").
        if (own.typeId() == QMetaType::QString) {
            bool ok = false;
            const double numero = own.toString().trimmed().toDouble(&ok);
            if (ok)
                return numero;
        }
        return asKey(own);
    }
    const QVariant shown = asKey(index.data(Qt::DisplayRole));
    if (shown.isValid())
        return shown;
    // A mark column: no text, a check box.
    const QVariant check = index.data(Qt::CheckStateRole);
    // Unchecked is 0 and checked is 2, so ascending order puts the unmarked rows first.
    return check.isValid() ? QVariant(check.toDouble()) : QVariant();
}

bool GridSortProxy::lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const {
    // A linked grid's keys are read at the same row and column of the model that leads.
    const bool lidera = m_keySource && m_keySource != sourceModel() && sourceLeft.row() < m_keySource->rowCount() &&
                        sourceRight.row() < m_keySource->rowCount();
    // A row beyond the end of the leading model is read from this grid's own source, as is every
    // row when no other model leads.
    const QModelIndex left = lidera ? m_keySource->index(sourceLeft.row(), sourceLeft.column()) : sourceLeft;
    const QModelIndex right = lidera ? m_keySource->index(sourceRight.row(), sourceRight.column()) : sourceRight;
    // The order is applied to this answer as it stands (ascending) or swapped (descending): a pinned row
    // is the greater one in the first case and the lesser one in the second, so it ends last either way.
    const bool leftPinned = left.siblingAtColumn(0).data(PinnedLastRole).toBool();
    const bool rightPinned = right.siblingAtColumn(0).data(PinnedLastRole).toBool();
    // With only the left row pinned, ascending gives false (left is not the lesser) and descending
    // gives true, which the swap turns into last place. Two pinned rows fall through and are
    // compared by their keys.
    if (leftPinned != rightPinned)
        return leftPinned == (sortOrder() == Qt::DescendingOrder);
    const QVariant a = sortKey(left);
    const QVariant b = sortKey(right);
    const int ra = rank(a);
    const int rb = rank(b);
    // Different kinds are settled by rank alone, so empty cells come first in ascending order and
    // last in descending.
    if (ra != rb)
        return ra < rb;
    switch (ra) {
    case 0:
        // Two empty cells are equal: answering true both ways round would break the ordering the
        // sort relies on.
        return false;
    case 1:
        return a.toDouble() < b.toDouble();
    case 2:
        return a.toDateTime() < b.toDateTime();
    default:
        return m_collator.compare(a.toString(), b.toString()) < 0;
    }
}

int GridSortProxy::sourceRow(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid())
        return -1;
    // An index of another model cannot be mapped by this proxy, so its row and column are taken as
    // a position in this grid. A position outside the grid gives -1.
    return mapToSource(proxyIndex.model() == this ? proxyIndex : index(proxyIndex.row(), proxyIndex.column())).row();
}

QModelIndex GridSortProxy::gridIndex(int row, int column) const {
    if (!sourceModel())
        return {};
    // The result is invalid when the source has no such cell or the proxy does not show it.
    return mapFromSource(sourceModel()->index(row, column));
}

// -------------------------------------------------------------------------------------------- find bar

GridFindBar::GridFindBar(QTableView* grid, QWidget* host) : QFrame(host), m_grid(grid) {
    setObjectName(QStringLiteral("barraLocalizar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("Localizar:"), this));
    edtLocalizar = new QLineEdit(this);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizarGrade"));
    edtLocalizar->setPlaceholderText(QStringLiteral("texto a procurar na grade"));
    edtLocalizar->setClearButtonEnabled(true);
    edtLocalizar->setMaximumWidth(260);
    layout->addWidget(edtLocalizar);
    btnProximo = new QToolButton(this);
    btnProximo->setObjectName(QStringLiteral("btnProximo"));
    btnProximo->setText(QStringLiteral("Próximo"));
    btnProximo->setToolTip(QStringLiteral("Vai para a próxima linha com o texto (F3)"));
    layout->addWidget(btnProximo);
    lblLocalizar = new QLabel(this);
    lblLocalizar->setObjectName(QStringLiteral("lblLocalizar"));
    layout->addWidget(lblLocalizar);
    layout->addStretch(1);
    btnFecharLocalizar = new QToolButton(this);
    btnFecharLocalizar->setObjectName(QStringLiteral("btnFecharLocalizar"));
    btnFecharLocalizar->setText(QStringLiteral("✕"));
    btnFecharLocalizar->setToolTip(QStringLiteral("Fechar a busca (Esc)"));
    btnFecharLocalizar->setAutoRaise(true);
    layout->addWidget(btnFecharLocalizar);
    hide();

    // The shortcuts belong to the host, not to the bar, so they work while the bar is hidden, as
    // long as the focus is in the host or one of its children.
    auto* find = new QShortcut(QKeySequence::Find, host);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    auto* next = new QShortcut(QKeySequence(Qt::Key_F3), host);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &GridFindBar::open);
    connect(next, &QShortcut::activated, this, [this] {
        // With a text left from before, F3 goes on searching without showing the bar.
        if (edtLocalizar->text().trimmed().isEmpty())
            open();
        else
            findNext();
    });
    connect(edtLocalizar, &QLineEdit::returnPressed, this, [this] { findNext(); });
    // The label tells the result for the previous text, which no longer holds once the text is
    // edited.
    connect(edtLocalizar, &QLineEdit::textChanged, lblLocalizar, &QLabel::clear);
    connect(btnProximo, &QToolButton::clicked, this, [this] { findNext(); });
    connect(btnFecharLocalizar, &QToolButton::clicked, this, [this] {
        hide();
        m_grid->setFocus();
    });
    // Esc is caught in eventFilter() while the text field has the focus.
    edtLocalizar->installEventFilter(this);
}

void GridFindBar::open() {
    show();
    edtLocalizar->setFocus();
    edtLocalizar->selectAll();
}

bool GridFindBar::findNext() {
    return findNext(edtLocalizar->text());
}

bool GridFindBar::findNext(const QString& raw) {
    const QString text = raw.trimmed();
    const QAbstractItemModel* model = m_grid->model();
    if (text.isEmpty() || !model)
        return false;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    const QModelIndex current = m_grid->currentIndex();
    // A new text is looked for from the current row on; the same text again, from the row after it.
    const bool same = text.compare(m_ultimoTexto, Qt::CaseInsensitive) == 0;
    m_ultimoTexto = text;
    // With 10 rows and the current one at index 9, repeating a text gives start 10, which the
    // remainder below turns into row 0. The current row is then tried last, so a lone match is
    // found again.
    const int start = current.isValid() ? current.row() + (same ? 1 : 0) : 0;
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        for (int column = 0; column < columns; ++column) {
            // A hit in a hidden column would move the grid to a row where the operator sees no
            // match.
            if (m_grid->isColumnHidden(column))
                continue;
            const QModelIndex cell = model->index(row, column);
            if (!cell.data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive))
                continue;
            m_grid->setCurrentIndex(cell);
            // Moving the current cell is not enough to make it the sole selection in every mode,
            // so the selection is replaced too. NoUpdate adds no flag: outside row selection just
            // the cell is selected.
            if (m_grid->selectionMode() != QAbstractItemView::NoSelection)
                m_grid->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect |
                                                           (m_grid->selectionBehavior() == QAbstractItemView::SelectRows
                                                                ? QItemSelectionModel::Rows
                                                                : QItemSelectionModel::NoUpdate));
            m_grid->scrollTo(cell);
            lblLocalizar->setText(QStringLiteral("Linha %1 de %2").arg(row + 1).arg(rows));
            return true;
        }
    }
    lblLocalizar->setText(QStringLiteral("Texto não encontrado"));
    return false;
}

bool GridFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtLocalizar && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        m_grid->setFocus();
        // The key stops here; passed on, it could reach a surrounding dialog, which would take it
        // as a cancel.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// -------------------------------------------------------------------------------------------- empty grid

EmptyGridNotice::EmptyGridNotice(QAbstractItemView* grid, const QString& text)
    : QObject(grid), m_grid(grid), m_viewport(grid->viewport()), m_label(new QLabel(text, grid->viewport())) {
    m_label->setObjectName(QStringLiteral("lblGradeVazia"));
    m_label->setAlignment(Qt::AlignCenter);
    // The label covers the whole viewport, so the mouse has to pass through it to the grid.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setStyleSheet(QStringLiteral("color: #56657a; font-size: 15px; font-weight: bold;"));
    m_label->hide();
    m_viewport->installEventFilter(this);
    // Only the model present now is listened to, so the notice is made after the grid has received
    // its model.
    if (QAbstractItemModel* model = grid->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &EmptyGridNotice::refresh);
        connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyGridNotice::refresh);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyGridNotice::refresh);
        connect(model, &QAbstractItemModel::layoutChanged, this, &EmptyGridNotice::refresh);
    }
}

void EmptyGridNotice::setActive(bool active) {
    m_active = active;
    refresh();
}

bool EmptyGridNotice::isShown() const {
    // Tells whether the label was asked to show, even while the grid itself is not on screen;
    // isVisible() would be false then.
    return !m_label->isHidden();
}

QString EmptyGridNotice::text() const {
    return m_label->text();
}

void EmptyGridNotice::refresh() {
    const QAbstractItemModel* model = m_grid->model();
    const bool empty = m_active && model && model->rowCount() == 0;
    m_label->setGeometry(m_grid->viewport()->rect());
    m_label->setVisible(empty);
}

bool EmptyGridNotice::eventFilter(QObject* watched, QEvent* event) {
    // The viewport kept from the start: while the grid is being destroyed its viewport still gets events,
    // and the grid can no longer be asked for it.
    if (watched == m_viewport && event->type() == QEvent::Resize)
        m_label->setGeometry(m_viewport->rect());
    // The resize is only observed: the event still goes on to the viewport.
    return QObject::eventFilter(watched, event);
}

// -------------------------------------------------------------------------------------------- keys

void installSearchKeys(QWidget* screen, QWidget* parameters, const std::function<void()>& search) {
    // Enter is bound to the panel alone, leaving the key free in the rest of the screen. Return
    // and the keypad's Enter are different keys to Qt, so each gets a shortcut. Without a panel
    // only F5 is installed.
    if (parameters) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* enter = new QShortcut(QKeySequence(key), parameters);
            enter->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(enter, &QShortcut::activated, screen, search);
        }
    }
    auto* again = new QShortcut(QKeySequence(Qt::Key_F5), screen);
    again->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(again, &QShortcut::activated, screen, search);
}

void tellSavedFile(const QString& caption, const QString& path) {
    TMensagemSistema::Mensagem(caption, QStringLiteral("Arquivo salvo em: %1").arg(QDir::toNativeSeparators(path)),
                               TMensagemSistema::IconInformation);
}
