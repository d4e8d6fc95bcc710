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
    const int height = sizeHint().height();
    const int width = qMin(m_grid->width(), qMax(320, m_grid->width() / 2));
    setGeometry(m_grid->width() - width, m_grid->height() - height, width, height);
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

int GridFind::match(int column, int from, int to) const {
    const QString text = m_text->text().trimmed();
    const QAbstractItemModel* model = m_grid->model();
    for (int r = from; r < to; ++r)
        if (model->index(r, column).data().toString().trimmed().startsWith(text, Qt::CaseInsensitive))
            return r;
    return -1;
}

bool GridFind::findNext() {
    m_status->clear();
    db::DataSet* list = m_grid->dataSet();
    const QAbstractItemModel* model = m_grid->model();
    if (!list || !model || !list->isOpen() || m_text->text().trimmed().isEmpty())
        return false;
    int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : -1;
    if (column < 0 || m_grid->isColumnHidden(column))
        column = m_grid->horizontalHeader()->logicalIndex(0);
    if (column < 0)
        return false;
    const int current = list->currentRow();
    int found = match(column, current + 1, model->rowCount());
    if (found < 0 && !list->isComplete()) {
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
        found = match(column, list->currentRow() + 1, model->rowCount());
    }
    if (found < 0)
        found = match(column, 0, qMin(list->currentRow() + 1, model->rowCount()));
    if (found < 0) {
        m_status->setText(QStringLiteral("Не найдено"));
        QApplication::beep();
        return false;
    }
    if (!list->setCurrentRow(found))
        return false;
    m_grid->setCurrentIndex(model->index(found, column));
    m_grid->scrollTo(model->index(found, column));
    return true;
}

} // namespace ui
