// ExportTemplateWindow "Выгрузка": the export template window, its line rows, header rows and template files.
#pragma once

#include "bankexport/core/export_template.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace settings {
class WorkstationSettings;
}
namespace ui {
class Dialogs;
}

namespace bankexport {

// Edits the template the register export applies. Every control is loaded from dat.ini when the
// window (or the export window) is shown and written back when it closes. Each page saves its
// rows to a template file (".sxt" for the line rows, ".zag" for the header) and loads them from
// one; the file dialogs open in the workstation's "Doс" folder. A row's padding is on one side
// only: a key released in a padding field clears the other side of the rows filled on this one.
// The window keeps its own colour.
class ExportTemplateWindow : public QDialog {
    Q_OBJECT
public:
    enum class Page { Lines = 0, Header };

    ExportTemplateWindow(settings::WorkstationSettings& settings, ui::Dialogs& dialogs, const QString& appDir,
                         QWidget* parent = nullptr);

    void loadFromSettings();
    void saveToSettings();
    // What the controls hold.
    ExportTemplate exportTemplate() const;
    void setExportTemplate(const ExportTemplate& t, int controls = ExportTemplate::AllControls);

    // The folder the template file dialogs start in.
    QString templateFolder() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildLinesPage();
    QWidget* buildHeaderPage();
    QWidget* buildFileButtons(Page page, QWidget* parent);
    QLineEdit* addEdit(int number, QWidget* parent);
    void saveFile(Page page);
    void loadFile(Page page);

    settings::WorkstationSettings& m_settings;
    ui::Dialogs& m_dialogs;
    QString m_appDir;
    QTabWidget* m_pages = nullptr;
    QVector<QLineEdit*> m_edits;  // Edit1 ... Edit75 at index number - 1
    QVector<QComboBox*> m_combos; // ComboBox1 ... ComboBox26
    QVector<QCheckBox*> m_checks; // CheckBox1 ... CheckBox14
};

} // namespace bankexport
