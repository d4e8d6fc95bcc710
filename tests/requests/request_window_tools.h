// What the request window tests share: real key presses and clicks, and the work order shown.
#pragma once

#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace requesttest {

using testsupport::child;

// The work-order templates beside the test executables, copied into report/ of the workstation's
// folder.
inline void copyWorkOrderTemplates(const QString& workstationDir) {
    QDir(workstationDir).mkpath(QStringLiteral("report"));
    for (const char* name : {"заявка.fr3", "zayavka.fr3"})
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/report/") +
                        QString::fromUtf8(name),
                    workstationDir + QStringLiteral("/report/") + QString::fromUtf8(name));
}

// A click on the push button with the mouse.
inline void press(QWidget* window, const char* button) {
    auto* b = child<QPushButton>(window, button);
    QVERIFY2(b && b->isVisible(), button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Chooses an item of a drop-down list with the arrow keys, as the operator does without the mouse.
inline void chooseByKeys(QComboBox* box, const QString& text) {
    QVERIFY2(box, qPrintable(text));
    const int target = box->findText(text);
    QVERIFY2(target >= 0, qPrintable(text + QStringLiteral(" not in ") + box->objectName()));
    box->setFocus();
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

inline QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A click (with modifiers) on the cell of a grid.
inline void clickCell(QAbstractItemView* grid, int row, int column = 0,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, grid->visualRect(index).center());
}

// The text of the work order preview shown last, saved through its own "Сохранить в PDF", and
// closes the preview. Empty when no preview was shown.
inline QString previewText(ui::ScriptedDialogs& dialogs, const QTemporaryDir& dir, int* pages = nullptr) {
    if (dialogs.modalWindows().isEmpty())
        return QString();
    auto* preview = qobject_cast<report::ui::PreviewDialog*>(dialogs.modalWindows().last().data());
    if (!preview)
        return QString();
    const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
    QFile::remove(pdf);
    dialogs.answerFile(pdf);
    if (!preview->savePdf())
        return QString();
    preview->close();
    if (pages)
        *pages = pdftools::pageCount(pdf);
    return pdftools::text(pdf).simplified();
}

} // namespace requesttest
