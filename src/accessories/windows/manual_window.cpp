// The manual's window: the shipped HTML pages in a text browser, with contents and search.
#include "accessories/windows/manual_window.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/window_stacking.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace accessories {

namespace {

// Every contents item stores its page file under kFileRole; only section children also store the
// section title under kSectionRole, which open() uses to find the place.
constexpr int kFileRole = Qt::UserRole;
constexpr int kSectionRole = Qt::UserRole + 1;

} // namespace

ManualWindow::ManualWindow(ui::Dialogs& dialogs, const QString& folder, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_folder(folder), m_index(ManualIndex::load(folder)) {
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(QStringLiteral("Руководство пользователя"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(1000, 700);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("ManualSearch"));
    m_search->setPlaceholderText(QStringLiteral("Поиск по руководству"));
    m_search->setClearButtonEnabled(true);
    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("ManualContents"));
    m_contents->setHeaderHidden(true);
    m_view = new QTextBrowser;
    m_view->setObjectName(QStringLiteral("ManualView"));
    // The folder is a search path so that relative links and images in the pages resolve against
    // it.
    m_view->setSearchPaths({folder});
    // Links to outside addresses go to the system, while links between pages stay in this view.
    m_view->setOpenExternalLinks(true);
    auto* browser = new QPushButton(QStringLiteral("Открыть в браузере"));
    browser->setObjectName(QStringLiteral("OpenInBrowser"));
    // Neither button is auto-default, so Enter in the search field reaches returnPressed instead
    // of pressing a button of the dialog.
    browser->setAutoDefault(false);
    auto* closeButton = new QPushButton(QStringLiteral("Закрыть"));
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setAutoDefault(false);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_search);
    leftLayout->addWidget(m_contents);
    auto* splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 3);
    // At the starting width of 1000, the contents get 260 and the page 740; the stretch factor
    // then gives the page most of any extra width.
    splitter->setSizes({260, 740});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(browser);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(buttons);

    fillContents();
    connect(m_search, &QLineEdit::textChanged, this, &ManualWindow::showFound);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Enter opens the first listed item; while searching with no match that is the "Ничего не
        // найдено" item, which has no file, so open() does nothing.
        if (m_contents->topLevelItemCount() > 0)
            open(m_contents->topLevelItem(0));
    });
    // Both signals are connected so that a single click and keyboard activation both open the
    // item.
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { open(item); });
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { open(item); });
    connect(browser, &QPushButton::clicked, this, &ManualWindow::openInBrowser);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

void ManualWindow::fillContents() {
    m_contents->clear();
    for (const ManualPage& page : m_index.pages()) {
        auto* item = new QTreeWidgetItem(m_contents, {page.title});
        item->setData(0, kFileRole, page.file);
        for (const QString& section : page.sections) {
            auto* child = new QTreeWidgetItem(item, {section});
            child->setData(0, kFileRole, page.file);
            child->setData(0, kSectionRole, section);
        }
    }
}

void ManualWindow::showFound(const QString& query) {
    if (query.trimmed().isEmpty()) {
        fillContents();
        return;
    }
    m_contents->clear();
    const QList<int> found = m_index.search(query);
    for (int i : found) {
        // search() returns indexes into pages(); its items carry only the file, so open() then
        // looks for the first search word.
        auto* item = new QTreeWidgetItem(m_contents, {m_index.pages()[i].title});
        item->setData(0, kFileRole, m_index.pages()[i].file);
    }
    if (found.isEmpty()) {
        auto* none = new QTreeWidgetItem(m_contents, {QStringLiteral("Ничего не найдено")});
        // The "nothing found" item has no flags, so it cannot be selected or clicked.
        none->setFlags(Qt::NoItemFlags);
    }
}

void ManualWindow::open(QTreeWidgetItem* item) {
    // A null item or one without a file leaves the view as it is.
    const QString file = item ? item->data(0, kFileRole).toString() : QString();
    if (file.isEmpty())
        return;
    // The page is reloaded only when another file is asked for, so clicking a section of the shown
    // page only moves within it.
    if (currentPage() != file)
        m_view->setSource(QUrl::fromLocalFile(QDir(m_folder).filePath(file)));
    // A section, or while searching the first place of the first word: shown and marked.
    const QString section = item->data(0, kSectionRole).toString();
    const QStringList words = m_search->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString wanted = !section.isEmpty() ? section : words.isEmpty() ? QString() : words.first();
    if (!wanted.isEmpty()) {
        // The cursor goes back to the start so that find() stops at the first occurrence, not at
        // the one after the previous find.
        m_view->moveCursor(QTextCursor::Start);
        m_view->find(wanted);
    }
}

void ManualWindow::showPage(const QString& file) {
    // An unknown file falls back to index.html.
    const QString page = m_index.indexOf(file) >= 0 ? file : QStringLiteral("index.html");
    // Clearing the search fires textChanged, and showFound then rebuilds the full contents before
    // the loop below looks for the page's item.
    m_search->clear();
    m_view->setSource(QUrl::fromLocalFile(QDir(m_folder).filePath(page)));
    // Only top-level items are compared, so a page's own item is selected and never one of its
    // sections.
    for (int i = 0; i < m_contents->topLevelItemCount(); ++i)
        if (m_contents->topLevelItem(i)->data(0, kFileRole).toString() == page)
            m_contents->setCurrentItem(m_contents->topLevelItem(i));
    // Over a modal window the manual must be modal too, else it takes no input; over the main
    // window alone it stays beside it. It is stacked as every dialog is: above a window that
    // stays on top (the subscriber window, the request registration) it stays on top too, so that
    // it is not hidden under the window that asked.
    hide();
    // The window is hidden first and shown again after because Qt applies a changed modality only
    // when the window is shown.
    setWindowModality(QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal);
    ui::stackAboveOpener(this);
    show();
    // raise() and activateWindow() bring the manual forward even when it was already open behind
    // another window.
    raise();
    activateWindow();
}

QString ManualWindow::currentPage() const {
    // Only the file name is returned, so it compares directly with the names the index and the
    // contents store.
    return QFileInfo(m_view->source().toLocalFile()).fileName();
}

void ManualWindow::openInBrowser() {
    const QString path = m_view->source().toLocalFile();
    // The path is that of the page shown now, including one reached by a link; when no program
    // opens it, the message gives the native path to open by hand.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        m_dialogs.message(
            ui::kFailureCaption,
            QStringLiteral("Не удалось открыть руководство пользователя: в системе нет "
                           "программы для просмотра HTML-страниц.\nОткройте в браузере файл\n%1")
                .arg(QDir::toNativeSeparators(path)));
}

} // namespace accessories
