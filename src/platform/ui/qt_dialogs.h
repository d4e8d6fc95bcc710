// The dialogs of the running workstation: Qt message boxes and file, colour and picture dialogs.
#pragma once

#include "platform/ui/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace ui {

// Message boxes have no icon and buttons captioned "OK" and "Отмена". Dialogs are parented to the
// active window (or to the widget given), so they stay above it.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr);

    void message(const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text) override;
    bool cautiousQuestion(const QString& caption, const QString& text) override;
    QString openFile(const QString& caption, const QString& filter, const QString& dir = QString()) override;
    QString saveFile(const QString& caption, const QString& filter, const QString& dir = QString()) override;
    QString saveFileAs(const QString& caption, const QString& filter, const QString& dir,
                       int* chosenFilter) override;
    QString choosePicture(const QString& caption, const QString& filter,
                          const QString& dir = QString()) override;
    QColor chooseColor(const QColor& initial = QColor()) override;
    int showModal(QDialog* dialog) override;

private:
    QWidget* parentWidget() const;

    QPointer<QWidget> m_parent;
};

} // namespace ui
