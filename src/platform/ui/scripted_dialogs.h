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

// The dialogs seam of the window tests. Nothing the window shows may go by unseen: when the
// dialogs are destroyed at the end of a test function (or in its cleanup()), the test fails if a
// message was shown that the test did not read, a question came that nobody answered, or a file
// or colour dialog came that nobody scripted. Looking takes nothing: messages(), lastMessage()
// and unexpected() only show what came. A test acknowledges what it has read by taking it
// (takeMessage(), expectMessage(), takeLastMessage(), takeMessages()) and the unanswered dialogs
// by takeUnexpected(). A test that failed already is not failed again for what it left.
class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        QString caption;
        QString text;
        bool question = false; // asked with OK/Cancel
        bool cautious = false; // a question with "Отмена" as its default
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

    ScriptedDialogs() = default;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    // Fails the running test for whatever unasserted() lists.
    ~ScriptedDialogs() override;

    void message(const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text) override;
    bool cautiousQuestion(const QString& caption, const QString& text) override;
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

    // Messages and questions in the order they were shown, taken or not; takes nothing.
    const QVector<Message>& messages() const;
    // The same, every one of them taken now.
    QVector<Message> takeMessages();
    // The last message or question shown (an empty one when none was); takes nothing.
    Message lastMessage() const;
    // The same, taken now.
    Message takeLastMessage();
    // The first message (not a question) the test has not taken yet, taken now; an empty one
    // when there is none.
    Message takeMessage();
    // Takes the first message not taken yet that reads exactly this text; false when there is none.
    bool expectMessage(const QString& text);
    const QVector<FileRequest>& fileRequests() const { return m_fileRequests; }
    // Windows shown through showModal, in order (null once a window is deleted).
    const QVector<QPointer<QDialog>>& modalWindows() const { return m_modal; }
    // Descriptions of dialogs that had no queued answer, in order; takes nothing.
    const QStringList& unexpected() const;
    // The same, acknowledged now.
    QStringList takeUnexpected();
    // What the test has not seen: messages not taken and dialogs nobody answered, each described
    // on a line of its own ("message: Ошибка: ..."). Reading this takes nothing.
    QStringList unasserted() const;
    // Fails the running test (QTest) when unasserted() lists anything and the test has not failed
    // already, then takes everything; the destructor does the same.
    void verifyAllSeen();
    void clear();

private:
    QString nextFile(FileKind kind, const QString& caption, const QString& filter, const QString& dir);

    QVector<Message> m_messages;
    QVector<bool> m_taken; // beside m_messages: read by the test (questions count as read)
    QVector<FileRequest> m_fileRequests;
    QVector<QPointer<QDialog>> m_modal;
    QStringList m_unexpected;
    int m_unexpectedSeen = 0; // the first so many of m_unexpected were read
    QQueue<bool> m_answers;
    QQueue<QString> m_files;
    QQueue<int> m_fileFilters; // beside m_files: the filter pair chosen, -1 for the file's own
    int m_lastFileFilter = -1;
    QQueue<QColor> m_colors;
    QQueue<std::function<int(QDialog*)>> m_modalScripts;
};

} // namespace ui
