// The word processor (LibreOffice Writer) reached through our bridge script: new documents from a
// template with placeholders replaced, or the template itself opened for editing.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace office {

// Where the bridge and LibreOffice are and how LibreOffice is started. The defaults suit the
// workstation: the bridge among the program's shipped files, `soffice` from PATH (or
// KORVEL_SOFFICE), one LibreOffice per user on a pipe of its own, shown on the desktop.
struct OfficeOptions {
    QString python = QStringLiteral("python3"); // default: KORVEL_PYTHON, else /usr/bin/python3
    QString bridgeScript;                       // default: office/korvel_office.py of the shipped files
    QString soffice;                            // default: KORVEL_SOFFICE, else "soffice"
    QString pipeName;                           // default: KORVEL_OFFICE_PIPE, else "korvel_office_<uid>"
    // LibreOffice user profile of that pipe, private to the user (see privateFolder()); default
    // "office-<pipe>" in privateBaseFolder().
    QString profileDir;
    bool headless = false;        // no windows at all (batch runs and tests)
    bool endWhatItStarts = false; // a LibreOffice a run had to start is ended when the run is over
    int startTimeoutSeconds = 90;
    // How long a run waits for the office at most. A run that takes longer is ended together with
    // the office of its pipe (it hung, or it was stopped), and so is a run that is cancelled.
    int answerTimeoutSeconds = 150;

    // The workstation's options with the defaults filled in; `headless` also follows
    // KORVEL_OFFICE_HEADLESS=1.
    static OfficeOptions defaults();
    // The default profile folder of a pipe.
    static QString profileFor(const QString& pipeName);
};

// The folder under which the user's private office folders live: $XDG_RUNTIME_DIR/korvel when that
// folder is the user's own and closed to others, else the user's cache folder (~/.cache/korvel).
QString privateBaseFolder();

// Makes sure `path` is a folder only its user can enter: creates it (and its parents) with mode
// 0700 when missing; refuses, with the reason in `error`, one that is a symbolic link, not a
// folder, owned by another user or open to others, since whoever can write there can reach into
// the office that runs on it.
bool privateFolder(const QString& path, QString* error);

// Whether the LibreOffice that `soffice` names can show windows at all: the packages without a
// desktop (libreoffice-writer-nogui) ship no window system plug-in and run only headless. A program
// that cannot be found counts as able (starting it fails with its own reason).
bool officeShowsWindows(const QString& soffice);

// One placeholder and the text that replaces it, literally.
using Replacement = QPair<QString, QString>;

struct OfficeResult {
    enum class Status { Done, CannotStart, Failed, Cancelled };
    Status status = Status::Done;
    QString reason; // LibreOffice's or the bridge's words for a failure
    // A document the office could not show (it has no windows), stored as PDF for the desktop's
    // viewer instead; empty when the office showed it.
    QString viewerFile;

    bool ok() const { return status == Status::Done; }
};

// Runs the bridge and waits for it (a window calls it off the GUI thread). The LibreOffice it starts
// stays running and is reused by the next run; one the operator closed is started again. A run that
// does not end within the answer time-out, or is cancelled, ends the bridge and every office process
// of its pipe, so that nothing hung stays behind to block the next run.
class WordProcessor {
public:
    explicit WordProcessor(OfficeOptions options = OfficeOptions::defaults());

    // Asked while a run waits, from the thread that runs it: true cancels the run.
    void setCancelCheck(std::function<bool()> check) { m_cancelled = std::move(check); }
    // Kills every process of the user's that serves the pipe; how many were killed.
    static int endOfficeOf(const QString& pipeName);

    // A new document from the template (as a template, so the template stays untouched), every
    // occurrence of each placeholder replaced (case-insensitive, literal text) in one pass: a value
    // that contains a placeholder is not replaced again. Shown and left open when every replacement
    // succeeded; closed unsaved otherwise. An office without windows stores it as a PDF in the private folder
    // instead (the result's `viewerFile`) and is ended again.
    OfficeResult newDocument(const QString& templateFile, const QList<Replacement>& replacements);
    // The same, stored to `outFile` (.odt, .docx, .doc, .pdf, .txt by extension) and closed.
    OfficeResult exportDocument(const QString& templateFile, const QList<Replacement>& replacements,
                                const QString& outFile);
    // The template file itself, opened for editing; nothing is replaced. An office without
    // windows cannot: a failure saying what to install.
    OfficeResult openTemplate(const QString& templateFile);

    // Ends the LibreOffice of this pipe, if one runs (as when the operator closes it).
    OfficeResult quit();

    const OfficeOptions& options() const { return m_options; }

private:
    OfficeResult run(const QString& mode, const QString& templateFile, const QList<Replacement>& replacements,
                     const QString& outFile);

    OfficeOptions m_options;
    std::function<bool()> m_cancelled;
};

} // namespace office
