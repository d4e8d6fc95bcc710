// The manual in a window of the program's own: contents, search and the pages, no browser needed.
#pragma once

#include "accessories/core/manual_index.h"

#include <QDialog>

class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class Dialogs;
}

namespace accessories {

// objectName "ManualWindow", caption "Руководство пользователя": the search field
// ("ManualSearch"), the contents ("ManualContents": the pages and their sections, or while a
// search is typed the pages that hold its words), the page ("ManualView"), and "Открыть в
// браузере" ("OpenInBrowser"), the only thing that needs a browser.
class ManualWindow : public QDialog {
    Q_OBJECT
public:
    ManualWindow(ui::Dialogs& dialogs, const QString& folder, QWidget* parent = nullptr);

    // Shows `file` of the manual ("payments.html"; the first page when the manual has no such
    // page), over whatever window is modal now, and brings the window up.
    void showPage(const QString& file);
    // The file of the page shown ("payments.html").
    QString currentPage() const;
    const QString& folder() const { return m_folder; }

private:
    void fillContents();
    void showFound(const QString& query);
    void open(QTreeWidgetItem* item);
    void openInBrowser();

    ui::Dialogs& m_dialogs;
    QString m_folder;
    ManualIndex m_index;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_contents = nullptr;
    QTextBrowser* m_view = nullptr;
};

} // namespace accessories
