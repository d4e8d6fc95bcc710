// Read-only data grid over a data set: columns, sorting, selection, footers and layouts.
#include "platform/ui/db_grid.h"
#include "platform/ui/modal_loop.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/db/sort_order.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/access_keys.h"
#include "platform/ui/dialogs_owner.h"
#include "platform/ui/grid_delegate.h"
#include "platform/ui/grid_export.h"
#include "platform/ui/grid_find.h"
#include "platform/ui/grid_footer.h"
#include "platform/ui/grid_header.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/grid_model.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <exception>
#include <numeric>

namespace ui {

namespace {

// The first key of a sort text: its field and whether it is descending.
bool parseSort(const QString& sortText, QString* field, bool* descending) {
    const db::SortOrder order = db::SortOrder::parse(sortText);
    if (order.isEmpty())
        return false;
    *field = order.first().field;
    *descending = order.first().descending;
    return true;
}

} // namespace

DbGrid::DbGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setSortingEnabled(false);
    setItemDelegate(new GridDelegate(this));
    setHorizontalHeader(new GridHeader(this));

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->hide();

    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setSectionsMovable(true);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    connect(titles, &QHeaderView::sectionClicked, this, &DbGrid::onSectionClicked);
    connect(titles, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical >= 0 && logical < m_columns.size())
            m_columns[logical].width = size;
        if (m_footer)
            m_footer->update();
    });
    connect(titles, &QHeaderView::sectionMoved, this, [this] {
        if (m_footer)
            m_footer->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_footer)
            m_footer->update();
    });
    // Rows scrolled into view are measured: a longer value there widens its column.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DbGrid::fitToRowsInView);

    m_exportAction = new QAction(kExportCaption, this);
    m_exportAction->setObjectName(QStringLiteral("exportToExcel"));
    connect(m_exportAction, &QAction::triggered, this, &DbGrid::exportToFile);
}

DbGrid::~DbGrid() = default;

void DbGrid::setDataSet(db::DataSet* dataSet) {
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    GridModel* old = m_model;
    m_dataSet = dataSet;
    m_model = nullptr;
    if (dataSet) {
        m_model = new GridModel(dataSet, this);
        if (!m_columns.isEmpty())
            m_model->setColumns(m_columns);
        // Connected after the model's own connection, so the model is reset when these run.
        connect(dataSet, &db::DataSet::rowsReset, this, &DbGrid::onRowsReset);
        connect(dataSet, &db::DataSet::currentRowChanged, this, &DbGrid::syncCurrentFromDataSet);
        connect(dataSet, &db::DataSet::rowChanged, this, &DbGrid::updateFooter);
        // A row read again may hold a longer value.
        connect(dataSet, &db::DataSet::rowChanged, this, [this](int row) {
            if (m_model && row >= m_measuredFirst && row <= m_measuredLast && measureRows(row, row))
                fitColumns();
        });
        // Rows of a further page may come into view of a grid taller than its rows.
        connect(dataSet, &db::DataSet::rowsAppended, this, &DbGrid::fitToRowsInView);
        // Footers add up every row: they show once the last page is read, and say that the list
        // is incomplete when its reading broke.
        connect(dataSet, &db::DataSet::readStateChanged, this, &DbGrid::updateFooter);
    }
    setModel(m_model);
    delete old;
    applyColumnDefinitions();
    onRowsReset();
}

void DbGrid::setColumns(const QVector<GridColumn>& columns) {
    m_columns = columns;
    if (m_model)
        m_model->setColumns(m_columns);
    applyColumnDefinitions();
    onRowsReset();
}

void DbGrid::addColumn(const GridColumn& column) {
    QVector<GridColumn> c = m_columns;
    c.push_back(column);
    setColumns(c);
}

void DbGrid::applyColumnDefinitions() {
    forgetContentWidths();
    if (!m_model)
        return;
    const auto* header = qobject_cast<GridHeader*>(horizontalHeader());
    for (int i = 0; i < m_columns.size(); ++i) {
        // A column without a designed width is wide enough for its title.
        const int width = m_columns[i].width > 0 ? m_columns[i].width
                          : header               ? qMax(header->defaultSectionSize(), header->fittingWidth(i))
                                                 : horizontalHeader()->defaultSectionSize();
        setColumnWidth(i, width);
        setColumnHidden(i, !m_columns[i].visible);
    }
    // Fitted by onRowsReset(), which follows.
}

QVector<GridColumn> DbGrid::columns() const {
    QVector<GridColumn> out = m_columns;
    if (out.isEmpty() && m_model)
        for (const QString& f : m_model->fields())
            out.push_back(GridColumn(f, f));
    for (int i = 0; i < out.size(); ++i) {
        if (m_model && i < horizontalHeader()->count()) {
            out[i].visible = !isColumnHidden(i);
            if (out[i].visible)
                out[i].width = columnWidth(i);
        }
    }
    return out;
}

QVector<GridColumn> DbGrid::visibleColumns() const {
    const QVector<GridColumn> all = columns();
    QVector<GridColumn> out;
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c >= 0 && c < all.size() && all[c].visible)
            out.push_back(all[c]);
    }
    return out;
}

DbGrid::ShownColumns DbGrid::shownColumns() const {
    ShownColumns shown;
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (isColumnHidden(logical))
            continue;
        shown.columns << logical;
        shown.widths << columnWidth(logical);
        shown.footers << footerText(fieldAt(logical));
    }
    return shown;
}

report::GridPrintDescription DbGrid::printDescription() {
    if (!m_dataSet || !m_model)
        return {};
    db::DataSet::Snapshot rows = m_dataSet->snapshot(); // throws; may read the list again
    const ShownColumns shown = shownColumns();
    QVector<report::GridPrintField> fields;
    for (int i = 0; i < shown.columns.size(); ++i) {
        const int column = shown.columns[i];
        const GridColumn def = column < m_columns.size() ? m_columns[column] : GridColumn();
        report::GridPrintField f;
        f.field = m_dataSet->fieldIndex(fieldAt(column));
        f.title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        f.width = shown.widths.value(i, 100);
        f.checkMark = def.checkMark;
        // As the grid aligns the column (GridModel): check marks centred, the column's own
        // alignment, else numbers right.
        const db::FieldType type = f.field >= 0 ? m_dataSet->fieldType(f.field) : db::FieldType::Text;
        if (def.checkMark)
            f.alignment = Qt::AlignHCenter;
        else if (def.alignment & Qt::AlignHorizontal_Mask)
            f.alignment = def.alignment & Qt::AlignHorizontal_Mask;
        else if (type == db::FieldType::Integer || type == db::FieldType::Float ||
                 type == db::FieldType::Numeric)
            f.alignment = Qt::AlignRight;
        fields << f;
    }
    return report::GridPrintDescription::fromSnapshot(std::move(rows.rows), std::move(rows.order), fields);
}

int DbGrid::columnOfField(const QString& field) const {
    if (m_model)
        return m_model->columnOfField(field);
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString DbGrid::fieldAt(int column) const {
    if (m_model)
        return m_model->fieldAt(column);
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString();
}

void DbGrid::setColumnVisible(const QString& field, bool visible) {
    const int c = columnOfField(field);
    if (c < 0)
        return;
    if (c < m_columns.size())
        m_columns[c].visible = visible;
    if (m_model)
        setColumnHidden(c, !visible);
    fitColumns();
    if (m_footer)
        m_footer->update();
}

bool DbGrid::isColumnVisible(const QString& field) const {
    const int c = columnOfField(field);
    if (c < 0)
        return false;
    if (m_model)
        return !isColumnHidden(c);
    return m_columns[c].visible;
}

void DbGrid::setFieldWidth(const QString& field, int width) {
    const int c = columnOfField(field);
    if (c < 0 || width <= 0)
        return;
    if (c < m_columns.size())
        m_columns[c].width = width;
    if (m_model)
        setColumnWidth(c, width);
}

int DbGrid::fieldWidth(const QString& field) const {
    const int c = columnOfField(field);
    if (c < 0)
        return 0;
    if (m_model && !isColumnHidden(c))
        return columnWidth(c);
    return c < m_columns.size() ? m_columns[c].width : 0;
}

void DbGrid::setMultiSelect(bool on) {
    m_multiSelect = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QString DbGrid::keyField() const {
    if (!m_keyField.isEmpty())
        return m_keyField;
    return m_dataSet ? m_dataSet->keyField() : QString();
}

QList<int> DbGrid::selectedRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    QSet<int> seen;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (!seen.contains(r)) {
                seen.insert(r);
                rows << r;
            }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVariantList DbGrid::selectedKeys() const {
    QVariantList keys;
    if (!m_dataSet)
        return keys;
    const int f = m_dataSet->fieldIndex(keyField());
    if (f < 0)
        return keys;
    for (int r : selectedRows())
        keys << m_dataSet->value(r, f);
    return keys;
}

void DbGrid::setFitToWidth(bool on) {
    m_fitToWidth = on;
    fitColumns();
}

// The columns share the grid's width in proportion to their widths, but none gets narrower than
// its title needs on two lines: when the titles need more than the grid has, the grid scrolls.
void DbGrid::fitColumns() {
    // A grid not shown yet has no real width: fitting then would squeeze restored widths.
    if (m_fitting || !m_model || !isVisible())
        return;
    // Without fitting to the width, only the columns of whole values widen to their values.
    if (!m_fitToWidth) {
        QScopedValueRollback<bool> guard(m_fitting, true);
        for (int c = 0; c < m_columns.size() && c < horizontalHeader()->count(); ++c) {
            if (m_columns[c].wholeValues == GridColumn::Whole::Never || isColumnHidden(c))
                continue;
            const int content = contentWidth(c);
            if (content > columnWidth(c))
                setColumnWidth(c, content);
        }
        return;
    }
    const int available = viewport()->width();
    const QHeaderView* h = horizontalHeader();
    const auto* titles = qobject_cast<const GridHeader*>(h);
    QVector<int> shown;
    int total = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c))
            continue;
        shown << c;
        total += h->sectionSize(c);
    }
    if (available <= 0 || total <= 0 || shown.isEmpty())
        return;
    // Each column at least as wide as its title on two lines, and as its values where they are
    // to be whole: always, or when the grid has room for all of them.
    QVector<int> minimum, roomy;
    qint64 roomyTotal = 0;
    for (int c : std::as_const(shown)) {
        int least = qMax(titles ? titles->fittingWidth(c) : 0, h->minimumSectionSize());
        const GridColumn::Whole whole =
            c < m_columns.size() ? m_columns[c].wholeValues : GridColumn::Whole::Never;
        const int content = whole == GridColumn::Whole::Never ? 0 : contentWidth(c);
        if (whole == GridColumn::Whole::Always)
            least = qMax(least, content);
        minimum << least;
        roomy << qMax(least, content);
        roomyTotal += roomy.last();
    }
    // A grid that scrolls anyway gives them all their width; one that fits its width gives it to
    // those that still let it fit, in the order of the columns.
    qint64 needed = std::accumulate(minimum.cbegin(), minimum.cend(), qint64(0));
    if (needed > available || roomyTotal <= available)
        minimum = roomy;
    for (int i = 0; i < shown.size() && needed <= available; ++i)
        if (roomy[i] > minimum[i] && needed + roomy[i] - minimum[i] <= available) {
            needed += roomy[i] - minimum[i];
            minimum[i] = roomy[i];
        }
    bool belowMinimum = false;
    for (int i = 0; i < shown.size(); ++i)
        belowMinimum = belowMinimum || h->sectionSize(shown[i]) < minimum[i];
    if (total == available && !belowMinimum)
        return;
    // Columns whose share would be below their minimum keep the minimum; the rest share what is left.
    QVector<bool> atMinimum(shown.size(), false);
    qint64 room = available, weight = total;
    for (bool changed = true; changed && weight > 0;) {
        changed = false;
        for (int i = 0; i < shown.size(); ++i) {
            const int size = h->sectionSize(shown[i]);
            if (atMinimum[i] || size * room / weight >= minimum[i])
                continue;
            atMinimum[i] = true;
            room -= minimum[i];
            weight -= size;
            changed = true;
        }
    }
    QScopedValueRollback<bool> guard(m_fitting, true);
    int lastShared = -1;
    for (int i = 0; i < shown.size(); ++i)
        if (!atMinimum[i])
            lastShared = i;
    qint64 used = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const int c = shown[i];
        int size = minimum[i];
        if (!atMinimum[i])
            size = i == lastShared ? int(room - used) : int(h->sectionSize(c) * room / weight);
        if (!atMinimum[i])
            used += size;
        horizontalHeader()->resizeSection(c, qMax(size, minimum[i]));
    }
}

void DbGrid::setFooter(const QString& field, FooterKind kind, const QString& text) {
    const int c = columnOfField(field);
    if (c < 0 || c >= m_columns.size())
        return;
    m_columns[c].footer = kind;
    m_columns[c].footerText = text;
    updateFooter();
}

bool DbGrid::hasFooter() const {
    for (const GridColumn& c : m_columns)
        if (c.footer != FooterKind::None)
            return true;
    return false;
}

QString DbGrid::footerText(const QString& field) const {
    const int c = columnOfField(field);
    return m_footer && c >= 0 ? m_footer->texts().value(c) : QString();
}

void DbGrid::updateFooter() {
    if (!hasFooter() || !m_dataSet) {
        if (m_footer)
            m_footer->hide();
        updateGeometries();
        return;
    }
    if (!m_footer)
        m_footer = new GridFooter(this);
    QStringList texts;
    QVector<Qt::Alignment> alignments;
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn& c = m_columns[i];
        texts << GridFooter::compute(*m_dataSet, c);
        Qt::Alignment a = c.alignment & Qt::AlignHorizontal_Mask;
        if (!a)
            a = c.footer == FooterKind::Text ? Qt::AlignLeft : Qt::AlignRight;
        alignments << a;
    }
    m_footer->setTexts(texts, alignments);
    m_footer->show();
    updateGeometries();
}

void DbGrid::updateGeometries() {
    QTableView::updateGeometries();
    const bool footer = m_footer && m_footer->isVisibleTo(this);
    QMargins m = viewportMargins();
    const int height = footer ? m_footer->sizeHint().height() : 0;
    if (m.bottom() != height) {
        m.setBottom(height);
        setViewportMargins(m);
    }
    if (footer) {
        const QRect v = viewport()->geometry();
        m_footer->setGeometry(v.left(), v.bottom() + 1, v.width(), height);
    }
}

QString DbGrid::sortMarker() const {
    if (!m_dataSet)
        return QString();
    QString field;
    bool descending = false;
    if (!parseSort(m_dataSet->sortText(), &field, &descending) || columnOfField(field) < 0)
        return QString();
    return db::SortOrder::by(field, descending).text();
}

void DbGrid::syncSortIndicator() {
    QString field;
    bool descending = false;
    int column = -1;
    if (m_dataSet && parseSort(m_dataSet->sortText(), &field, &descending))
        column = columnOfField(field);
    horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DbGrid::onSectionClicked(int section) {
    const QString field = fieldAt(section);
    const bool sortable = section >= m_columns.size() || m_columns[section].sortable;
    if (sortable && m_dataSet && !field.isEmpty()) {
        const QString before = m_dataSet->sortText();
        m_dataSet->toggleSort(field);
        // The operator's own sort replaces the one saved.
        if (m_dataSet->sortText() != before)
            m_unappliedSortMarker.clear();
    }
    // The header flips its marker on every click by itself; put back the data set's sort.
    syncSortIndicator();
    emit titleClicked(field);
}

void DbGrid::onRowsReset() {
    forgetContentWidths();
    syncCurrentFromDataSet();
    syncSortIndicator();
    updateFooter();
    // New rows may hold a longer name or a larger amount.
    fitColumns();
}

int DbGrid::contentWidth(int column) const {
    if (!m_model)
        return 0;
    measureRowsInView();
    return column >= 0 && column < m_contentWidths.size() ? m_contentWidths[column] : 0;
}

bool DbGrid::measureRowsInView() const {
    // Rows measured before the grid shows a screen of them (a grid not laid out yet).
    constexpr int kLeastRowsMeasured = 50;
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0)
        return false;
    const int first = qMax(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rows - 1;
    const int screen = viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize()) + 1;
    last = qMin(rows - 1, qMax(last, first + qMax(screen, kLeastRowsMeasured) - 1));
    if (m_measuredLast < m_measuredFirst || last < m_measuredFirst - 1 || first > m_measuredLast + 1) {
        // Nothing measured yet, or a screen apart from what was: measured on its own.
        m_measuredFirst = first;
        m_measuredLast = last;
        return measureRows(first, last);
    }
    bool grew = false;
    if (first < m_measuredFirst)
        grew = measureRows(first, m_measuredFirst - 1);
    if (last > m_measuredLast)
        grew = measureRows(m_measuredLast + 1, last) || grew;
    m_measuredFirst = qMin(first, m_measuredFirst);
    m_measuredLast = qMax(last, m_measuredLast);
    return grew;
}

bool DbGrid::measureRows(int first, int last) const {
    const int columns = qMin(int(m_columns.size()), m_model->columnCount());
    if (m_contentWidths.size() != m_model->columnCount())
        m_contentWidths.fill(0, m_model->columnCount());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The grid line between the columns.
    const int line = showGrid() ? 1 : 0;
    bool grew = false;
    for (int c = 0; c < columns; ++c) {
        if (m_columns[c].wholeValues == GridColumn::Whole::Never)
            continue;
        int widest = 0;
        for (int r = first; r <= last; ++r) {
            const QModelIndex index = m_model->index(r, c);
            widest = std::max(widest, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        if (widest > 0 && widest + line > m_contentWidths[c]) {
            m_contentWidths[c] = widest + line;
            grew = true;
        }
    }
    return grew;
}

void DbGrid::forgetContentWidths() {
    m_contentWidths.clear();
    m_measuredFirst = 0;
    m_measuredLast = -1;
}

void DbGrid::fitToRowsInView() {
    if (!m_fitting && m_model && isVisible() && measureRowsInView())
        fitColumns();
}

int DbGrid::firstVisibleColumn() const {
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            return h->logicalIndex(v);
    return 0;
}

void DbGrid::syncCurrentFromDataSet() {
    if (!m_dataSet || !m_model || !selectionModel())
        return;
    const int row = m_dataSet->currentRow();
    const QModelIndex current = currentIndex();
    QScopedValueRollback<bool> guard(m_syncing, true);
    if (row < 0 || row >= m_model->rowCount()) {
        if (current.isValid())
            selectionModel()->clearCurrentIndex();
        return;
    }
    if (current.isValid() && current.row() == row)
        return;
    const QModelIndex target =
        m_model->index(row, current.isValid() ? current.column() : firstVisibleColumn());
    // With several rows selectable a move of the data set does not touch the operator's selection.
    const QItemSelectionModel::SelectionFlags flags =
        m_multiSelect ? QItemSelectionModel::NoUpdate
                      : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(target, flags);
    scrollTo(target);
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_dataSet || !current.isValid() || current.row() == m_dataSet->currentRow())
        return;
    try {
        m_dataSet->setCurrentRow(current.row());
    } catch (const db::Error& e) {
        // Told to the window that listens, else shown through the window's dialogs.
        if (isSignalConnected(QMetaMethod::fromSignal(&DbGrid::errorOccurred)))
            emit errorOccurred(db::failureText(e));
        else if (Dialogs* dialogs = dialogsFor(this))
            showFailure(*dialogs, e);
        syncCurrentFromDataSet();
    }
}

void DbGrid::exportToFile() {
    Dialogs* dialogs = dialogsFor(this);
    if (!dialogs || !m_dataSet)
        return;
    try {
        m_dataSet->fetchAll(); // every row, not only those read so far
        exportGrid(*this, *dialogs);
    } catch (const db::Error& e) {
        if (e.sqlState() != db::DataSet::kCancelledState) // "Отмена" while the rows were read: nothing to say
            showFailure(*dialogs, e.message());
    } catch (const std::exception& e) {
        showFailure(*dialogs, QString::fromUtf8(e.what()));
    }
}

void DbGrid::appendMenuTail(QMenu* menu) {
    // Taken out first: a window's own menu is shown again and again and keeps what it was given.
    for (QAction* a : std::as_const(m_menuTail))
        menu->removeAction(a);
    menu->removeAction(m_exportAction);
    qDeleteAll(m_menuTail);
    m_menuTail.clear();
    const auto separator = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        m_menuTail << s;
    };
    if (!menu->actions().isEmpty())
        separator();
    // The window's keys (its actions that carry a shortcut, such as refreshing or going to the
    // search field), with the keys beside them: the keyboard's commands are found with the mouse.
    // Each item runs the window's action; its own key is the menu's only, so it never competes
    // with the window's.
    bool keys = false;
    if (window() != this)
        for (QAction* a : window()->actions()) {
            if (a->isSeparator() || !a->isVisible() || a->shortcut().isEmpty() || a->text().isEmpty())
                continue;
            auto* item = new QAction(withoutAccessKey(a->text()), this);
            item->setShortcut(a->shortcut());
            item->setShortcutContext(Qt::WidgetShortcut);
            item->setShortcutVisibleInContextMenu(true);
            item->setEnabled(a->isEnabled());
            connect(item, &QAction::triggered, a, &QAction::trigger);
            m_menuTail << item;
            keys = true;
        }
    if (keys)
        separator();
    menu->addActions(m_menuTail);
    menu->addAction(m_exportAction);
    m_exportAction->setEnabled(m_dataSet && m_dataSet->isOpen() && dialogsFor(this));
    // Every item reachable by its letter, as in the menu bar.
    markAccessKeys(menu);
}

void DbGrid::popupMenu(const QPoint& globalPos, const QList<QAction*>& windowActions) {
    if (!m_menu)
        m_menu = new QMenu(this);
    m_menu->clear();
    m_menu->addActions(windowActions);
    appendMenuTail(m_menu);
    // Run modally, as Qt runs a menu of the widget's actions: the chosen item has done its work
    // when the right click has been handled.
    execMenu(*m_menu, globalPos);
}

bool DbGrid::routeContextMenu(QEvent* event, bool fromViewport) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    switch (contextMenuPolicy()) {
    case Qt::ActionsContextMenu:
        popupMenu(e->globalPos(), actions());
        e->accept();
        return true;
    case Qt::CustomContextMenu: {
        // The window pops up its own menu from customContextMenuRequested; the item joins it.
        QWidget* before = QApplication::activePopupWidget();
        if (fromViewport)
            QTableView::viewportEvent(event);
        else
            QTableView::event(event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu != before)
            appendMenuTail(menu);
        return true;
    }
    default:
        return false;
    }
}

bool DbGrid::event(QEvent* event) {
    if (event->type() == QEvent::ContextMenu && routeContextMenu(event, false))
        return true;
    return QTableView::event(event);
}

bool DbGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ContextMenu && routeContextMenu(event, true))
        return true;
    return QTableView::viewportEvent(event);
}

void DbGrid::contextMenuEvent(QContextMenuEvent* event) {
    popupMenu(event->globalPos(), {});
    event->accept();
}

void DbGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Find)) {
        event->accept();
        GridFind::open(this);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    fitColumns();
}

void DbGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

void DbGrid::saveLayout(settings::IniFile& ini, const QString& section) const {
    GridLayout layout;
    const QHeaderView* h = horizontalHeader();
    const QVector<GridColumn> defs = columns();
    for (int c = 0; c < defs.size(); ++c) {
        GridLayout::Column col;
        col.field = defs[c].field;
        col.position = c < h->count() ? h->visualIndex(c) : c;
        col.width = defs[c].width > 0 ? defs[c].width : h->defaultSectionSize();
        col.visible = defs[c].visible;
        layout.columns.push_back(col);
    }
    layout.sortMarker = sortMarker();
    if (layout.sortMarker.isEmpty())
        layout.sortMarker = m_unappliedSortMarker;
    layout.save(ini, section);
}

void DbGrid::restoreLayout(const settings::IniFile& ini, const QString& section, bool restoreSortMarker) {
    const GridLayout layout = GridLayout::load(ini, section);
    QHeaderView* h = horizontalHeader();
    int position = 0;
    for (const GridLayout::Column& saved : layout.columns) {
        const int c = columnOfField(saved.field);
        if (c < 0)
            continue;
        if (m_model && c < h->count()) {
            const int from = h->visualIndex(c);
            if (from != position)
                h->moveSection(from, position);
            ++position;
        }
        if (saved.width > 0) {
            if (c < m_columns.size())
                m_columns[c].width = saved.width;
            if (m_model)
                setColumnWidth(c, saved.width);
        }
        if (c < m_columns.size())
            m_columns[c].visible = saved.visible;
        if (m_model)
            setColumnHidden(c, !saved.visible);
    }
    if (restoreSortMarker && m_dataSet && !layout.sortMarker.isEmpty()) {
        QString field;
        bool descending = false;
        if (parseSort(layout.sortMarker, &field, &descending) && columnOfField(field) >= 0) {
            const QString sort = db::SortOrder::by(field, descending).text();
            m_unappliedSortMarker.clear();
            m_dataSet->setSortText(sort);
            if (m_dataSet->sortText() != sort)
                m_unappliedSortMarker = sort;
        }
    }
    fitColumns();
    if (m_footer)
        m_footer->update();
}

std::unique_ptr<db::DataSet> showNewList(DbGrid& grid, db::Session& session, const QString& sql,
                                         const QString& keyField, const db::Params& params,
                                         db::DataSet* master, const QStringList& link) {
    auto fresh = std::make_unique<db::DataSet>(session, sql);
    fresh->setKeyField(keyField);
    // The new list is read the way the grid's list was: whole, or first screen first.
    if (grid.dataSet())
        fresh->setPageRows(grid.dataSet()->pageRows());
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        fresh->setParam(it.key(), it.value());
    if (master)
        fresh->setMaster(master, link);
    // Throws when the statement cannot be bound, and the grid keeps its list; a paged list's rows
    // are read on a worker, and a read that fails is told by failed() when it would have come.
    fresh->open();
    const QVector<GridColumn> columns = grid.columns();
    grid.setDataSet(fresh.get());
    grid.setColumns(columns);
    return fresh;
}

} // namespace ui
