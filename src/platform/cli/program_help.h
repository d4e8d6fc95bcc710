// The help of a program: printed by --help and, from the same entries, its manual page.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cli {

// A term and what it means: an option with its value, a command with its arguments. An entry may
// hold entries of its own (a command's options).
struct HelpEntry {
    HelpEntry(QString term, QString text, std::vector<HelpEntry> entries = {})
        : term(std::move(term)), text(std::move(text)), entries(std::move(entries)) {}
    QString term;
    QString text;
    std::vector<HelpEntry> entries;
};

// A titled part of the help ("Options", "Commands", "Files"): an optional paragraph, then entries.
struct HelpSection {
    QString title;
    QString text;
    std::vector<HelpEntry> entries;
};

struct ProgramHelp {
    QString program;     // as typed: "korvelctl", or "korvelctl init-db" for a command's help
    QString summary;     // one line, lower case, for the manual's NAME
    QStringList usage;   // the synopsis lines, each without the program
    QString description; // paragraphs, separated by empty lines
    std::vector<HelpSection> sections;
};

// The help as --help prints it, wrapped for an 80-column terminal.
QString helpText(const ProgramHelp& help);
// The same help as a manual page of section 1 (troff, man macros).
QString manPage(const ProgramHelp& help, const QString& version);

// The answer to a command line that asks only for information: "--help" (or "-h") prints the help,
// "--version" the version line, "--manpage" the manual page, each to standard output, and gives
// the exit status 0. Any other command line gives nothing: the program goes on.
std::optional<int> answerInfoRequest(const ProgramHelp& help, const QStringList& args);
// The arguments after the program name, before any application object exists.
QStringList argumentsOf(int argc, char** argv);
// Writes text to standard output in UTF-8.
void printOut(const QString& text);

} // namespace cli
