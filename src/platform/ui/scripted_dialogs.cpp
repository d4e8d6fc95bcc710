// Scripted implementation of the dialogs seam used by window tests.
#include "platform/ui/scripted_dialogs.h"

#include "platform/ui/window_stacking.h"

#include <QTest>

namespace ui {

// Whatever the test left unread fails it here, so a test need not call verifyAllSeen() itself.
ScriptedDialogs::~ScriptedDialogs() {
    verifyAllSeen();
}

// A message starts unread; it counts in unasserted() until the test takes it.
void ScriptedDialogs::message(const QString& caption, const QString& text) {
    m_messages.push_back({caption, text, false});
    m_taken.push_back(false);
}

bool ScriptedDialogs::question(const QString& caption, const QString& text) {
    // A question is the test's to answer, not to read: one without an answer is unexpected.
    m_messages.push_back({caption, text, true});
    // Questions are marked read at once, so they never show in unasserted(); only a missing answer
    // is reported, through m_unexpected.
    m_taken.push_back(true);
    if (m_answers.isEmpty()) {
        m_unexpected << QStringLiteral("question: ") + caption + QStringLiteral(": ") + text;
        return false;
    }
    return m_answers.dequeue();
}

bool ScriptedDialogs::cautiousQuestion(const QString& caption, const QString& text) {
    const bool answer = question(caption, text);
    // back() is the entry question() has just pushed, so the flag lands on this question.
    m_messages.back().cautious = true;
    return answer;
}

QString ScriptedDialogs::nextFile(FileKind kind, const QString& caption, const QString& filter,
                                  const QString& dir) {
    // Every request is recorded, answered or not, so a test can check the caption, filter and
    // directory asked for.
    m_fileRequests.push_back({kind, caption, filter, dir});
    if (m_files.isEmpty()) {
        m_unexpected << QStringLiteral("file dialog: ") + caption;
        return QString();
    }
    // answerFile enqueues a file and a filter together, so dequeuing both keeps the queues
    // aligned; a file queued without a filter leaves -1 here.
    m_lastFileFilter = m_fileFilters.dequeue();
    return m_files.dequeue();
}

QString ScriptedDialogs::openFile(const QString& caption, const QString& filter, const QString& dir) {
    return nextFile(FileKind::Open, caption, filter, dir);
}

QString ScriptedDialogs::saveFile(const QString& caption, const QString& filter, const QString& dir) {
    return nextFile(FileKind::Save, caption, filter, dir);
}

QString ScriptedDialogs::saveFileAs(const QString& caption, const QString& filter, const QString& dir,
                                    int* chosenFilter) {
    // Reset first, so a dialog with no queued file leaves -1 and falls to the suffix match, where
    // qMax turns any negative match into 0, the first pair.
    m_lastFileFilter = -1;
    const QString path = nextFile(FileKind::Save, caption, filter, dir);
    if (chosenFilter)
        *chosenFilter = m_lastFileFilter >= 0 ? m_lastFileFilter : qMax(0, filterMatching(filter, path));
    return path;
}

QString ScriptedDialogs::choosePicture(const QString& caption, const QString& filter, const QString& dir) {
    return nextFile(FileKind::Picture, caption, filter, dir);
}

QColor ScriptedDialogs::chooseColor(const QColor&) {
    if (m_colors.isEmpty()) {
        m_unexpected << QStringLiteral("colour dialog");
        return QColor();
    }
    return m_colors.dequeue();
}

int ScriptedDialogs::showModal(QDialog* dialog) {
    if (!dialog)
        return QDialog::Rejected;
    m_modal.push_back(dialog);
    // The result is reset so that result() reads only what this showing's script sets.
    dialog->setResult(0);
    stackAboveOpener(dialog); // as the real dialogs do
    // show() does not block: the call goes on with the window open for the script or the test to
    // drive.
    dialog->show();
    if (m_modalScripts.isEmpty())
        return kStillOpen;
    const std::function<int(QDialog*)> script = m_modalScripts.dequeue();
    const int result = script(dialog);
    // While the window stays open, the script's own return value is the result.
    if (dialog->isVisible())
        return result;
    // The script closed the window: its own result counts, as exec() would return it.
    return dialog->result();
}

const QVector<ScriptedDialogs::Message>& ScriptedDialogs::messages() const {
    return m_messages;
}

QVector<ScriptedDialogs::Message> ScriptedDialogs::takeMessages() {
    // Every message is marked read, the ones taken earlier included.
    m_taken.fill(true);
    return m_messages;
}

ScriptedDialogs::Message ScriptedDialogs::lastMessage() const {
    return m_messages.isEmpty() ? Message() : m_messages.last();
}

ScriptedDialogs::Message ScriptedDialogs::takeLastMessage() {
    if (m_messages.isEmpty())
        return Message();
    // Only the last entry is marked; earlier unread ones still count in unasserted().
    m_taken.last() = true;
    return m_messages.last();
}

ScriptedDialogs::Message ScriptedDialogs::takeMessage() {
    // Searching from the start takes messages oldest first; questions are skipped because
    // question() marked them taken.
    for (int i = 0; i < m_messages.size(); ++i)
        if (!m_taken[i]) {
            m_taken[i] = true;
            return m_messages[i];
        }
    return Message();
}

bool ScriptedDialogs::expectMessage(const QString& text) {
    for (int i = 0; i < m_messages.size(); ++i)
        if (!m_taken[i] && m_messages[i].text == text) {
            m_taken[i] = true;
            return true;
        }
    return false;
}

const QStringList& ScriptedDialogs::unexpected() const {
    return m_unexpected;
}

QStringList ScriptedDialogs::takeUnexpected() {
    // Only the count is stored: dialogs reported after this call stay unacknowledged and reach
    // unasserted().
    m_unexpectedSeen = int(m_unexpected.size());
    return m_unexpected;
}

QStringList ScriptedDialogs::unasserted() const {
    QStringList out;
    for (int i = 0; i < m_messages.size(); ++i)
        if (!m_taken[i])
            out << QStringLiteral("message: ") + m_messages[i].caption + QStringLiteral(": ") +
                       m_messages[i].text;
    // Unanswered dialogs follow the unread messages, from the first one not yet acknowledged.
    out << m_unexpected.mid(m_unexpectedSeen);
    return out;
}

void ScriptedDialogs::verifyAllSeen() {
    const QStringList unseen = unasserted();
    // Everything is marked read before reporting, so the destructor after an explicit call reports
    // nothing a second time.
    m_taken.fill(true);
    m_unexpectedSeen = m_unexpected.size();
    if (unseen.isEmpty())
        return;
    const QString text = QStringLiteral("The window showed what the test did not assert:\n  ") +
                         unseen.join(QStringLiteral("\n  "));
    // QTest::qFail records the failure against the running test function; one that has already
    // failed is left as it is.
    if (QTest::currentTestFunction() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(text), __FILE__, __LINE__);
    else if (!QTest::currentTestFunction())
        qWarning("%s", qPrintable(text)); // outside a test function there is nothing to fail
}

// Unlike verifyAllSeen(), this drops unread messages, unanswered dialogs and queued answers
// without failing anything.
void ScriptedDialogs::clear() {
    m_messages.clear();
    m_taken.clear();
    // The seen count returns to 0 with m_unexpected, so it never exceeds the emptied list.
    m_unexpectedSeen = 0;
    m_fileRequests.clear();
    m_modal.clear();
    m_unexpected.clear();
    m_answers.clear();
    m_files.clear();
    m_fileFilters.clear();
    m_colors.clear();
    m_modalScripts.clear();
}

} // namespace ui
