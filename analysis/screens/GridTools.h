#pragma once

#include <QCollator>
#include <QFrame>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>

#include <functional>

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

// Sorting of a grid by any column, as the operator reads the cells: amounts ("R$ 1.234,56", "-R$ 0,50"),
// plain numbers ("1.234", "12,5") and dates ("31/12/2026", "31/12/2026 08:15:00") by value, anything else
// as text in the locale's order. A column whose model gives a value in Qt::UserRole is sorted by that value
// (the monitor's ages, the taxation grids' raw totals). Works on any number of columns. Until a title is
// clicked the rows keep the order of the model; the first click sorts ascending, the next one descending.
class GridSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridSortProxy(QObject* parent = nullptr);

    // A row whose first cell answers true in this role (a totals row) stays at the bottom in either order.
    static constexpr int PinnedLastRole = Qt::UserRole + 100;

    // Puts a proxy between the grid and `source`, with the sort indicator on the titles.
    static GridSortProxy* install(QTableView* grid, QAbstractItemModel* source);

    // The value a cell is sorted by (a number, a date-time, or the text itself).
    static QVariant sortKey(const QModelIndex& index);
    // A cell's text read as a number or a date-time; an invalid QVariant when it is neither.
    static QVariant parseText(const QString& text);

    // The source row behind a grid row (-1 for an invalid index).
    int sourceRow(const QModelIndex& proxyIndex) const;
    // The grid's index of a source row and column.
    QModelIndex gridIndex(int sourceRow, int column) const;

    // Two grids whose source models hold the same lines row for row (the taxation screen's two sides): a
    // title clicked in either sorts both by the clicked grid's values, so that the lines stay side by side.
    static void linkAligned(QTableView* first, QTableView* second);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // The model the keys are read from, row for row: the source model unless a linked grid leads.
    const QAbstractItemModel* m_keySource = nullptr;
    // Text in the order of the program's language (Brazilian Portuguese), whatever the machine's.
    QCollator m_collator;
};

// "Localizar" under a grid: Ctrl+F on the host shows it; Enter, F3 or "Próximo" go to the next row (after
// the current one, wrapping round) with a cell that contains the text without regard to case; Esc closes it.
class GridFindBar : public QFrame {
    Q_OBJECT
public:
    // The bar is added by the caller to a layout below the grid; `host` is where Ctrl+F is heard.
    GridFindBar(QTableView* grid, QWidget* host);

    // Shows the bar with the focus in its text.
    void open();
    // Moves the grid to the next row holding `text`; false (and "Texto não encontrado") when none does.
    bool findNext(const QString& text);
    bool findNext();
    // The grid looked in; a screen with several grids points it at the one the operator is in.
    void setGrid(QTableView* grid) { m_grid = grid; }
    QTableView* grid() const { return m_grid; }

    QLineEdit* edtLocalizar = nullptr;
    QToolButton* btnProximo = nullptr;
    QToolButton* btnFecharLocalizar = nullptr;
    QLabel* lblLocalizar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* m_grid;
    QString m_ultimoTexto; // what the last search looked for
};

// The text that an empty grid shows in its middle after a search, instead of a blank area.
class EmptyGridNotice : public QObject {
    Q_OBJECT
public:
    EmptyGridNotice(QAbstractItemView* grid, const QString& text);

    // Off until the first search has finished: an unsearched screen says nothing.
    void setActive(bool active);
    bool isShown() const;
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    QAbstractItemView* m_grid;
    QWidget* m_viewport;
    QLabel* m_label;
    bool m_active = false;
};

// Enter in the parameter panel runs the search; F5 anywhere on the screen runs it again.
void installSearchKeys(QWidget* screen, QWidget* parameters, const std::function<void()>& search);

// The information box that tells where an export has been written.
void tellSavedFile(const QString& caption, const QString& path);
