// Dialogs for tests: records every message, answers from queues, shows modal windows without blocking.
#pragma once

#include "platform/ui/dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QVector>
#include <functional>

namespace ui {

class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        QString caption;
        QString text;
        bool question = false; // asked with OK/Cancel
    };
    enum class FileKind { Open, Save, Picture };
    struct FileRequest {
        FileKind kind;
        QString caption;
        QString filter;
        QString dir;
    };
    // Returned by showModal when the window was shown without a script and is still open.
    static constexpr int kStillOpen = -1;

    void message(const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text) override;
    QString openFile(const QString& caption, const QString& filter, const QString& dir = QString()) override;
    QString saveFile(const QString& caption, const QString& filter, const QString& dir = QString()) override;
    // Takes the next queued file; the chosen filter is the one queued with it, or else the pair
    // matching the file's suffix.
    QString saveFileAs(const QString& caption, const QString& filter, const QString& dir,
                       int* chosenFilter) override;
    QString choosePicture(const QString& caption, const QString& filter,
                          const QString& dir = QString()) override;
    QColor chooseColor(const QColor& initial = QColor()) override;
    // Shows the window (show(), not exec()) and records it. When a script was queued with
    // onNextModal, runs it on the shown window and returns its result; otherwise returns
    // kStillOpen at once and the test drives the window.
    int showModal(QDialog* dialog) override;

    // Answers, taken in order. A question with no queued answer is answered "Отмена", a file or
    // colour dialog with no queued answer is cancelled; both are also listed in unexpected().
    void answerQuestion(bool ok) { m_answers.enqueue(ok); }
    void answerFile(const QString& path) {
        m_files.enqueue(path);
        m_fileFilters.enqueue(-1);
    }
    // A save dialog answered with a name and the filter pair (0 the first) selected in it.
    void answerFile(const QString& path, int chosenFilter) {
        m_files.enqueue(path);
        m_fileFilters.enqueue(chosenFilter);
    }
    void answerColor(const QColor& color) { m_colors.enqueue(color); }
    void onNextModal(std::function<int(QDialog*)> script) { m_modalScripts.enqueue(std::move(script)); }

    // Messages and questions in the order they were shown.
    const QVector<Message>& messages() const { return m_messages; }
    Message lastMessage() const { return m_messages.isEmpty() ? Message() : m_messages.last(); }
    const QVector<FileRequest>& fileRequests() const { return m_fileRequests; }
    // Windows shown through showModal, in order (null once a window is deleted).
    const QVector<QPointer<QDialog>>& modalWindows() const { return m_modal; }
    // Descriptions of dialogs that had no queued answer.
    const QStringList& unexpected() const { return m_unexpected; }
    void clear();

private:
    QString nextFile(FileKind kind, const QString& caption, const QString& filter, const QString& dir);

    QVector<Message> m_messages;
    QVector<FileRequest> m_fileRequests;
    QVector<QPointer<QDialog>> m_modal;
    QStringList m_unexpected;
    QQueue<bool> m_answers;
    QQueue<QString> m_files;
    QQueue<int> m_fileFilters; // beside m_files: the filter pair chosen, -1 for the file's own
    int m_lastFileFilter = -1;
    QQueue<QColor> m_colors;
    QQueue<std::function<int(QDialog*)>> m_modalScripts;
};

} // namespace ui
