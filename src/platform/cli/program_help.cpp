/*
 * Renders one ProgramHelp in two forms: plain text for --help, filled to kWidth columns, and a
 * section-1 troff manual page. Both split free text into paragraphs at empty lines through
 * paragraphs(). The text form wraps words with fill() and indents nested entries four more blanks
 * per level. The manual form escapes each line through escaped() and textLine() and nests entries
 * between .RS and .RE. answerInfoRequest picks one form from a single argument and writes it with
 * printOut.
 */
#include "platform/cli/program_help.h"

#include "platform/cli/version.h"

#include <cstdio>

namespace cli {

namespace {

constexpr int kWidth = 79;

// Words of a paragraph filled into lines of at most kWidth characters, each starting with
// `indent` blanks (the first with `firstIndent`); a word longer than a line keeps a line of its own.
QString fill(const QString& paragraph, int firstIndent, int indent) {
    QString out;
    QString line(firstIndent, QLatin1Char(' '));
    bool lineHasWord = false;
    // simplified() folds the paragraph's own line breaks and runs of blanks into single spaces, so
    // only kWidth decides where lines break.
    const QStringList words = paragraph.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // A line is broken only once it holds a word, so an over-long word still lands on a line.
        // Example: at 75 characters a 5-letter word needs 75 + 1 + 5 = 81 > 79, so it starts the
        // next line.
        if (lineHasWord && line.size() + 1 + word.size() > kWidth) {
            out += line + QLatin1Char('\n');
            line = QString(indent, QLatin1Char(' '));
            lineHasWord = false;
        }
        if (lineHasWord)
            line += QLatin1Char(' ');
        line += word;
        lineHasWord = true;
    }
    // A paragraph with no words gives an empty result, not a blank line.
    if (lineHasWord)
        out += line + QLatin1Char('\n');
    return out;
}

// Pieces are not trimmed here, because fill() and textLine() simplify them later. A piece of
// blanks only, as from three or more newlines in a row, is dropped.
QStringList paragraphs(const QString& text) {
    QStringList out;
    for (const QString& p : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p;
    return out;
}

// Terms sit at indent and wrap at indent + 4; text and sub-entries go at indent + 4. Example: at
// 2, a term is at column 2, its text at 6, a sub-entry's term at 6 and its text at 10.
void appendEntries(QString& out, const std::vector<HelpEntry>& entries, int indent) {
    for (const HelpEntry& e : entries) {
        out += fill(e.term, indent, indent + 4);
        const QStringList texts = paragraphs(e.text);
        for (int i = 0; i < texts.size(); ++i) {
            if (i > 0)
                out += QLatin1Char('\n');
            out += fill(texts[i], indent + 4, indent + 4);
        }
        appendEntries(out, e.entries, indent + 4);
    }
}

// Text safe in troff: a backslash is printed as such, a hyphen is the minus sign of an option
// (never a hyphenation point), and a line starting with a control character is not a request.
QString escaped(const QString& text) {
    QString out;
    // Only a capacity hint: further escapes just grow the string.
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    return out;
}

QString textLine(const QString& text) {
    const QString line = escaped(text.simplified());
    // The zero-width \& in front keeps troff from reading the line as a request.
    if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
        return QStringLiteral("\\&") + line + QLatin1Char('\n');
    return line + QLatin1Char('\n');
}

void appendManParagraphs(QString& out, const QString& text) {
    const QStringList texts = paragraphs(text);
    for (int i = 0; i < texts.size(); ++i) {
        // No .PP before the first paragraph: the .SH or .TP before it already starts one.
        if (i > 0)
            out += QStringLiteral(".PP\n");
        out += textLine(texts[i]);
    }
}

void appendManEntries(QString& out, const std::vector<HelpEntry>& entries) {
    for (const HelpEntry& e : entries) {
        // Each entry is a tagged paragraph with a bold term; nested entries are indented by
        // .RS/.RE.
        out += QStringLiteral(".TP\n.B ") + textLine(e.term);
        appendManParagraphs(out, e.text);
        if (!e.entries.empty()) {
            out += QStringLiteral(".RS\n");
            appendManEntries(out, e.entries);
            out += QStringLiteral(".RE\n");
        }
    }
}

} // namespace

QString helpText(const ProgramHelp& help) {
    QString out;
    for (int i = 0; i < help.usage.size(); ++i) {
        // "usage: " and "   or: " are both 7 characters wide, so each program name starts in the
        // same column.
        const QString lead = i == 0 ? QStringLiteral("usage: ") : QStringLiteral("or: ");
        // The continuation indent is 8 + the program's length: the 7-character lead plus the blank
        // after the program. For "korvelctl", wrapped words start at column 17.
        out += fill(lead + help.program + QLatin1Char(' ') + help.usage[i], i == 0 ? 0 : 3,
                    8 + int(help.program.size()));
    }
    for (const QString& p : paragraphs(help.description))
        out += QLatin1Char('\n') + fill(p, 0, 0);
    for (const HelpSection& s : help.sections) {
        // Each section is preceded by an empty line. Its text paragraphs are indented 2 and
        // followed by an empty line each, and its entries start at indent 2.
        out += QLatin1Char('\n') + s.title + QStringLiteral(":\n");
        for (const QString& p : paragraphs(s.text))
            out += fill(p, 2, 2) + QLatin1Char('\n');
        appendEntries(out, s.entries, 2);
    }
    return out;
}

QString manPage(const ProgramHelp& help, const QString& version) {
    QString out;
    // The .TH fields are the upper-cased name, section 1, an empty date, the source "korvel" with
    // the version, and the manual's title.
    out += QStringLiteral(".TH %1 1 \"\" \"%2\" \"User Commands\"\n")
               .arg(escaped(help.program.toUpper()), escaped(QStringLiteral("korvel ") + version));
    // No hyphenation: option names and paths must read as typed.
    out += QStringLiteral(".nh\n");
    out += QStringLiteral(".SH NAME\n") + textLine(help.program + QStringLiteral(" - ") + help.summary);
    out += QStringLiteral(".SH SYNOPSIS\n");
    for (int i = 0; i < help.usage.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(".br\n");
        out += QStringLiteral(".B ") + textLine(help.program);
        // An empty usage line adds no text line, leaving only the bold program name.
        if (!help.usage[i].trimmed().isEmpty())
            out += textLine(help.usage[i]);
    }
    out += QStringLiteral(".SH DESCRIPTION\n");
    appendManParagraphs(out, help.description);
    for (const HelpSection& s : help.sections) {
        out += QStringLiteral(".SH ") + textLine(s.title.toUpper());
        appendManParagraphs(out, s.text);
        appendManEntries(out, s.entries);
    }
    return out;
}

std::optional<int> answerInfoRequest(const ProgramHelp& help, const QStringList& args) {
    // Only a command line of exactly one argument is answered. Anything longer, even one starting
    // with --help, goes on to the program.
    if (args.size() != 1)
        return std::nullopt;
    const QString& a = args.first();
    if (a == QLatin1String("--help") || a == QLatin1String("-h"))
        printOut(helpText(help));
    else if (a == QLatin1String("--version"))
        printOut(versionLine(help.program) + QLatin1Char('\n'));
    else if (a == QLatin1String("--manpage"))
        printOut(manPage(help, version()));
    else
        return std::nullopt;
    return 0;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList out;
    // argv[0] is skipped, and each argument is decoded from the local 8-bit encoding.
    for (int i = 1; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

void printOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The UTF-8 bytes go straight to stdio and are flushed at once, so nothing stays buffered.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace cli
