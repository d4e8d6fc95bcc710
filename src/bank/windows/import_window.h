// ImportWindow: import of bank payment files, in a built-in format or in a layout the operator describes.
#pragma once

#include "shell/base/workstation_window.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;

namespace ui {
class DbDateEdit;
}

namespace bank {

// "Импорт" imports the file chosen with
// "Обзор": with the list's format 6, 7 or 8 in that layout, with the own layout checked in that,
// otherwise in the layout its extension names. Every import ends with a message; a progress bar
// moves while it runs and a line under it tells how many payments for what total were recorded.
class ImportWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit ImportWindow(const shell::ShellContext& context);
    ~ImportWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void browse();
    void showSample(int index);
    void chooseOwnLayout();
    void runImport();
    void preview();
    void loadSettings();
    void saveSettings();

    QLineEdit* m_path;
    QPlainTextEdit* m_fileText;
    QRadioButton* m_builtIn;
    QComboBox* m_formats;
    QPlainTextEdit* m_sample;
    QRadioButton* m_own;
    QLineEdit* m_startLine;
    QLineEdit* m_separator;
    QLineEdit* m_accountField;
    QLineEdit* m_amountField;
    ui::DbDateEdit* m_date;
    QLineEdit* m_place;
    QPlainTextEdit* m_previewText;
    QCheckBox* m_belarusPost;
    QProgressBar* m_progress;
    QLabel* m_result;
};

} // namespace bank
