// Multi-line text bound to a data set field, with an optional length limit.
#pragma once

#include <QPlainTextEdit>

namespace db {
class DataSet;
}

namespace ui {

class FieldLink;

class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    FieldLink* fieldLink() const { return m_link; }
    // While the text holds this many characters every typed key but deletion is refused; 0: no limit.
    void setMaxLength(int length) { m_maxLength = length; }
    int maxLength() const { return m_maxLength; }
    void setLocked(bool locked);

signals:
    void errorOccurred(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void load();
    void onTextChanged();

    FieldLink* m_link;
    int m_maxLength = 0;
    bool m_loading = false;
    bool m_locked = false;
};

} // namespace ui
