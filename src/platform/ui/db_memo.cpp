// Data-aware multi-line text.
#include "platform/ui/db_memo.h"

#include "platform/ui/field_link.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>

namespace ui {

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent), m_link(new FieldLink(this)) {
    connect(m_link, &FieldLink::changed, this, &DbMemo::load);
    connect(m_link, &FieldLink::errorOccurred, this, &DbMemo::errorOccurred);
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::onTextChanged);
}

void DbMemo::bind(db::DataSet* dataSet, const QString& field) {
    m_link->bind(dataSet, field);
}

void DbMemo::setLocked(bool locked) {
    m_locked = locked;
    // A bound memo goes through load(), which also weighs whether the field can be changed; an
    // unbound one follows the lock alone.
    if (m_link->isBound())
        load();
    else
        setReadOnly(locked);
}

void DbMemo::load() {
    {
        // m_loading keeps onTextChanged from writing the text just loaded back into the field.
        QScopedValueRollback<bool> guard(m_loading, true);
        const QString text = m_link->value().toString();
        if (text != toPlainText())
            setPlainText(text);
    }
    setReadOnly(m_locked || !m_link->canModify());
}

void DbMemo::onTextChanged() {
    if (m_loading || !m_link->isBound())
        return;
    // A refused write reloads the field, discarding the typed change.
    if (!m_link->write(toPlainText()))
        load();
}

void DbMemo::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Backspace and Delete give no printable text, so they are never refused by the limit.
    const bool inserts = !typed.isEmpty() && (typed[0].isPrint() || event->key() == Qt::Key_Return ||
                                              event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab);
    // Ctrl combinations such as copy and undo pass through; at the limit a typed character is
    // refused even over a selection.
    if (m_maxLength > 0 && inserts && !(event->modifiers() & Qt::ControlModifier) &&
        toPlainText().size() >= m_maxLength) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::insertFromMimeData(const QMimeData* source) {
    if (m_maxLength <= 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Example: with a limit of 10, 8 characters present and 3 selected, room is 5, and the pasted
    // text is cut to 5 characters.
    const int room = m_maxLength - int(toPlainText().size()) + int(textCursor().selectedText().size());
    if (room > 0)
        insertPlainText(source->text().left(room));
}

} // namespace ui
