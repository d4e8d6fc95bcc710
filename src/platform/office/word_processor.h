// The word processor (LibreOffice Writer) reached through our bridge script: new documents from a
// template with placeholders replaced, or the template itself opened for editing.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace office {

// Where the bridge and LibreOffice are and how LibreOffice is started. The defaults suit the
// workstation: the bridge among the program's shipped files, `soffice` from PATH (or
// KORVEL_SOFFICE), one LibreOffice per user on a pipe of its own, shown on the desktop.
struct OfficeOptions {
    QString python = QStringLiteral("python3"); // default: KORVEL_PYTHON, else /usr/bin/python3
    QString bridgeScript;                       // default: office/korvel_office.py of the shipped files
    QString soffice;                            // default: KORVEL_SOFFICE, else "soffice"
    QString pipeName;                           // default: KORVEL_OFFICE_PIPE, else "korvel_office_<user>"
    QString profileDir;    // LibreOffice user profile of that pipe; default under the temp folder
    bool headless = false; // no windows at all (batch runs and tests)
    int startTimeoutSeconds = 90;

    // The workstation's options with the defaults filled in; `headless` also follows
    // KORVEL_OFFICE_HEADLESS=1.
    static OfficeOptions defaults();
};

// One placeholder and the text that replaces it, literally.
using Replacement = QPair<QString, QString>;

struct OfficeResult {
    enum class Status { Done, CannotStart, Failed };
    Status status = Status::Done;
    QString reason; // LibreOffice's or the bridge's words for a failure

    bool ok() const { return status == Status::Done; }
};

// Runs the bridge synchronously. The LibreOffice it starts stays running and is reused by the next
// run; one the operator closed is started again.
class WordProcessor {
public:
    explicit WordProcessor(OfficeOptions options = OfficeOptions::defaults());

    // A new document from the template (as a template, so the template stays untouched), every
    // occurrence of each placeholder replaced (case-insensitive, literal text), in the given
    // order. Shown and left open when every replacement succeeded; closed unsaved otherwise.
    OfficeResult newDocument(const QString& templateFile, const QList<Replacement>& replacements);
    // The same, stored to `outFile` (.odt, .docx, .doc, .pdf, .txt by extension) and closed.
    OfficeResult exportDocument(const QString& templateFile, const QList<Replacement>& replacements,
                                const QString& outFile);
    // The template file itself, opened for editing; nothing is replaced.
    OfficeResult openTemplate(const QString& templateFile);

    // Ends the LibreOffice of this pipe, if one runs (as when the operator closes it).
    OfficeResult quit();

    const OfficeOptions& options() const { return m_options; }

private:
    OfficeResult run(const QString& mode, const QString& templateFile, const QList<Replacement>& replacements,
                     const QString& outFile);

    OfficeOptions m_options;
};

} // namespace office
