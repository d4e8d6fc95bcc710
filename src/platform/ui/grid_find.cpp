// Ctrl+F in a grid.
#include "platform/ui/grid_find.h"

#include "platform/db/dataset.h"
#include "platform/db/dataset_model.h"
#include "platform/db/error.h"
#include "platform/ui/background_job.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs_owner.h"
#include "platform/ui/guarded.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace ui {

GridFind::GridFind(DbGrid* grid) : QFrame(grid), m_grid(grid) {
    setObjectName(QStringLiteral("GridFind"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("Найти:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    label->setBuddy(m_text);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("FindStatus"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_status);
    connect(m_text, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(m_text, &QLineEdit::textEdited, m_status, &QLabel::clear);
    grid->installEventFilter(this);
}

GridFind* GridFind::open(DbGrid* grid) {
    auto* bar = grid->findChild<GridFind*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        bar = new GridFind(grid);
    bar->place();
    bar->show();
    bar->raise();
    bar->m_text->selectAll();
    bar->m_text->setFocus(Qt::ShortcutFocusReason);
    return bar;
}

void GridFind::place() {
    // In the bottom right corner of the rows' area, above the grid's scroll bar.
    const QRect rows = m_grid->viewport()->geometry();
    const int height = sizeHint().height();
    const int width = qMin(rows.width(), qMax(320, rows.width() / 2));
    setGeometry(rows.right() + 1 - width, rows.bottom() + 1 - height, width, height);
}

bool GridFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void GridFind::keyPressEvent(QKeyEvent* event) {
    // Enter was the search's (the text's returnPressed): it goes no further, neither to the grid
    // (whose Enter opens the row) nor to the window's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        hide();
        m_grid->setFocus(Qt::OtherFocusReason);
        return;
    }
    QFrame::keyPressEvent(event);
}

namespace {

// What a search looks at, taken on the GUI thread: the rows as they are (a snapshot), their shown
// order and, per column looked at, its field of the rows (-1 for a column that shows no text, a
// check mark). Read by a worker, nothing else.
struct FindScope {
    db::Result rows;
    QVector<int> order; // shown row -> row of `rows`
    QVector<int> fields;
};

// The first shown row of [from, to) with a value that begins with the text, as the grid shows it;
// *which is the index of its column in scope.fields. -1 when none, -2 when stop (asked with the
// rows looked at so far) said so.
int firstMatch(const FindScope& scope, const QString& text, int from, int to, int* which,
               const std::function<bool(int)>& stop) {
    for (int r = from; r < to; ++r) {
        if ((r & 1023) == 0 && stop(r - from))
            return -2;
        for (int i = 0; i < scope.fields.size(); ++i) {
            const int field = scope.fields[i];
            if (field >= 0 && db::DataSetModel::cellText(scope.rows, scope.order[r], field)
                                  .trimmed()
                                  .startsWith(text, Qt::CaseInsensitive)) {
                *which = i;
                return r;
            }
        }
    }
    return -1;
}

} // namespace

QModelIndex GridFind::match(const QList<int>& columns, int from, int to, bool* cancelled) const {
    // Up to this many cells are looked at at once; more on a worker.
    constexpr qint64 kCellsAtOnce = 5000;
    *cancelled = false;
    db::DataSet* list = m_grid->dataSet();
    const QAbstractItemModel* model = m_grid->model();
    if (!list || from >= to)
        return QModelIndex();
    FindScope scope;
    scope.rows = list->result();
    const QVector<GridColumn> definitions = m_grid->columns();
    for (int column : columns) {
        const int field = list->fieldIndex(m_grid->fieldAt(column));
        const bool noText = field < 0 || list->fieldType(field) == db::FieldType::Boolean ||
                            (column < definitions.size() && definitions[column].checkMark);
        scope.fields << (noText ? -1 : field);
    }
    scope.order.resize(list->rowCount());
    for (int r = 0; r < scope.order.size(); ++r)
        scope.order[r] = list->sourceRow(r);
    to = qMin(to, int(scope.order.size()));
    const QString text = m_text->text().trimmed();
    int row = -1, which = -1;
    if (qint64(to - from) * scope.fields.size() <= kCellsAtOnce) {
        row = firstMatch(scope, text, from, to, &which, [](int) { return false; });
    } else {
        const JobOutcome outcome =
            runJob(m_grid->window(), QStringLiteral("Поиск"), QStringLiteral("Поиск в списке…"),
                   [&](JobControl& control) {
                       control.setTotal(to - from);
                       row = firstMatch(scope, text, from, to, &which, [&control](int done) {
                           control.setDone(done);
                           return control.cancelled();
                       });
                       return row != -2;
                   });
        if (outcome != JobOutcome::Done) {
            *cancelled = true;
            return QModelIndex();
        }
    }
    return row >= 0 ? model->index(row, columns[which]) : QModelIndex();
}

bool GridFind::findNext() {
    m_status->clear();
    db::DataSet* list = m_grid->dataSet();
    const QAbstractItemModel* model = m_grid->model();
    if (!list || !model || !list->isOpen() || m_text->text().trimmed().isEmpty())
        return false;
    // The current column first, then the shown ones from left to right.
    QList<int> columns;
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : -1;
    if (current >= 0 && !m_grid->isColumnHidden(current))
        columns << current;
    const QHeaderView* header = m_grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int column = header->logicalIndex(v);
        if (column != current && !m_grid->isColumnHidden(column))
            columns << column;
    }
    if (columns.isEmpty())
        return false;
    bool cancelled = false;
    QModelIndex found = match(columns, list->currentRow() + 1, model->rowCount(), &cancelled);
    if (cancelled)
        return false;
    if (!found.isValid() && !list->isComplete()) {
        try {
            list->fetchAll();
        } catch (const db::Error& e) {
            // "Отмена" ends the search where it was; a failed reading is said in the window.
            if (e.sqlState() != db::DataSet::kCancelledState) {
                if (Dialogs* dialogs = dialogsFor(m_grid))
                    showFailure(*dialogs, e);
                else
                    emit m_grid->errorOccurred(e.message());
            }
            return false;
        }
        // The rows read may have come in another order: the search goes on after the same record.
        found = match(columns, list->currentRow() + 1, model->rowCount(), &cancelled);
    }
    if (!found.isValid() && !cancelled)
        found = match(columns, 0, qMin(list->currentRow() + 1, model->rowCount()), &cancelled);
    if (cancelled)
        return false;
    if (!found.isValid()) {
        m_status->setText(QStringLiteral("Не найдено"));
        QApplication::beep();
        return false;
    }
    if (!list->setCurrentRow(found.row()))
        return false;
    m_grid->setCurrentIndex(found);
    m_grid->scrollTo(found);
    return true;
}

} // namespace ui
