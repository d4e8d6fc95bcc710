// RegisterExportWindow "Экспорт": the subscriber register for a bank, built, shown and saved to a file.
#pragma once

#include "shell/base/workstation_window.h"

class QCheckBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace db {
class DataSet;
}
namespace ui {
class DbLookupCombo;
}

namespace bankexport {

class ExportTemplateWindow;

// "Выгрузить" builds the register of the chosen city (or of all cities) in the Sberbank layout
// or the template's, with the months and the charging mode of the workstation's settings, into
// the memo; "Сохранить" writes it to a file in Windows-1251. "Настроить" opens the template
// window. The window takes the workstation colour each time it is shown.
class RegisterExportWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit RegisterExportWindow(const shell::ShellContext& context);
    ~RegisterExportWindow() override;

    ExportTemplateWindow* templateWindow() const { return m_templateWindow; }
    // The register as built last (what "Сохранить" writes), lines ending with CR LF.
    const QString& registerText() const { return m_text; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRegister();
    void saveRegister();

    db::DataSet* m_cities = nullptr;
    ExportTemplateWindow* m_templateWindow = nullptr;
    QPlainTextEdit* m_memo = nullptr;    // Memo2
    QCheckBox* m_sberbank = nullptr;     // CheckBox1
    ui::DbLookupCombo* m_city = nullptr; // DBLookupComboboxEh1
    QProgressBar* m_progress = nullptr;  // ProgressBar1
    QString m_text;
};

} // namespace bankexport
