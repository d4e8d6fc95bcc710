// Print preview window: page navigation, zoom, printing through the print dialog and saving as PDF.
#pragma once

#include "platform/report/page_source.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

class QPrinter;

namespace report {
class Report;
}

namespace report::ui {

class PageView;

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(std::shared_ptr<const PageSource> source, QWidget* parent = nullptr);

    // Where "Сохранить в PDF" asks for a file name (default: the file dialog); an empty name cancels.
    void setSaveFileChooser(std::function<QString(QWidget* parent)> chooser) {
        m_chooseFile = std::move(chooser);
    }
    // How a failure to print or save is reported (default: a message box captioned "Ошибка").
    void setErrorReporter(std::function<void(QWidget* parent, const QString& text)> reporter) {
        m_reportError = std::move(reporter);
    }

    // How the end of a print the operator stopped is told, pages sent or not (default: a message
    // box captioned "Внимание").
    void setNoticeReporter(std::function<void(QWidget* parent, const QString& text)> reporter) {
        m_reportNotice = std::move(reporter);
    }

    // What is printed, in a few words ("Извещения ЛЕНИНА 5 под. 2 декабрь 2026"): the name
    // "Сохранить в PDF" proposes is made of it (default: the pages' title, else "Отчёт").
    void setProposedFileName(const QString& what) { m_proposedName = what; }
    // The file "Сохранить в PDF" proposes: that name in the user's documents folder.
    QString proposedFilePath() const;

    PageView* pageView() const { return m_view; }
    // Saves every page to the file the chooser gives; false when cancelled or failed.
    bool savePdf();
    // Shows the system print dialog and prints the pages chosen there.
    bool print();
    // Prints pages from…to (1-based, 0 and 0 for all) on a printer set up already, with the
    // progress window and its "Отмена". The pages reach the print queue only once all are drawn:
    // a print stopped before sends nothing, one stopped after asks the queue to drop the job; the
    // operator is told what reached the printer. A printer that prints to a file gets the file
    // whole or not at all. True when every page went.
    bool printOn(QPrinter& printer, int from = 0, int to = 0);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updatePageControls(int page);
    void applyZoomChoice();
    void stepZoom(int direction);
    void fitTheScreen();

    std::shared_ptr<const PageSource> m_source;
    PageView* m_view = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoom = nullptr;
    std::function<QString(QWidget*)> m_chooseFile;
    std::function<void(QWidget*, const QString&)> m_reportError;
    std::function<void(QWidget*, const QString&)> m_reportNotice;
    QString m_proposedName;
    bool m_shownBefore = false;
};

// A file name for what is printed: the words kept, the characters no file name may hold (a slash,
// control characters, and those other systems refuse) replaced by blanks, at most 120 characters,
// with ".pdf"; "Отчёт.pdf" when nothing is left.
QString pdfFileName(const QString& what);

// Shows the pages modally; returns when the operator closes the preview.
void showPreview(std::shared_ptr<const PageSource> source, QWidget* parent = nullptr);
// Prepares a report over its current data and shows it modally.
void showPreview(const Report& report, QWidget* parent = nullptr);

} // namespace report::ui
