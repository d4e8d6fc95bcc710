// Ctrl+F in a grid.
#include "platform/ui/grid_find.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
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

QModelIndex GridFind::match(const QList<int>& columns, int from, int to) const {
    const QString text = m_text->text().trimmed();
    const QAbstractItemModel* model = m_grid->model();
    for (int r = from; r < to; ++r)
        for (int column : columns) {
            const QModelIndex cell = model->index(r, column);
            if (cell.data().toString().trimmed().startsWith(text, Qt::CaseInsensitive))
                return cell;
        }
    return QModelIndex();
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
    QModelIndex found = match(columns, list->currentRow() + 1, model->rowCount());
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
        found = match(columns, list->currentRow() + 1, model->rowCount());
    }
    if (!found.isValid())
        found = match(columns, 0, qMin(list->currentRow() + 1, model->rowCount()));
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
