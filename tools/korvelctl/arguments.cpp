/*
 * Parses the tool's command-line arguments into option values and flags, checks input files, reads
 * record numbers and prints errors with their exit statuses. ArgumentReader walks the arguments
 * once in its constructor and stops at the first problem, so a caller checks ok() before it reads
 * value(), values() or flag(). "--database" is accepted as a value option by every reader. The
 * other helpers are free functions that commands call on their own.
 */
#include "tools/korvelctl/commands.h"

#include <QFileInfo>
#include <QTextStream>

namespace korvelctl {

ArgumentReader::ArgumentReader(const QStringList& args, const QStringList& valueOptions,
                               const QStringList& flags) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // "--database" takes a value for every reader, even when the caller's list leaves it out.
        if (valueOptions.contains(a) || a == QLatin1String("--database")) {
            // A following argument that starts with "--" counts as a missing value, so "--out
            // --sber" is an error rather than an output file named "--sber".
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) {
                m_error = QStringLiteral("option %1 needs a value").arg(a);
                return;
            }
            // Repeated options are all kept; the pre-increment skips the value just stored.
            m_values.insert(a, args[++i]);
        } else if (flags.contains(a)) {
            m_flags << a;
        } else {
            m_error = QStringLiteral("unknown argument \"%1\"").arg(a);
            return;
        }
    }
}

QString ArgumentReader::value(const QString& option, const QString& def) const {
    const QStringList v = values(option);
    // The last occurrence wins: "--months 3 --months 6" gives "6".
    return v.isEmpty() ? def : v.last();
}

QStringList ArgumentReader::values(const QString& option) const {
    QStringList v = m_values.values(option);
    // Reversing puts the values in command-line order, so last() is the one typed last.
    std::reverse(v.begin(), v.end()); // QMultiMap gives the latest first
    return v;
}

bool ArgumentReader::flag(const QString& flag) const {
    return m_flags.contains(flag);
}

QString inputFileProblem(const QString& path, qint64 limit) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("file \"%1\" not found").arg(path);
    // QFileInfo follows links: a link to /dev/zero is a device, not a file.
    if (!info.isFile())
        return QStringLiteral("\"%1\" is not a regular file").arg(path);
    // A negative limit turns the size check off; the message rounds the limit down to whole MB, so
    // 64*1024*1024 shows as 64.
    if (limit >= 0 && info.size() > limit)
        return QStringLiteral("file \"%1\" is larger than %2 MB").arg(path).arg(limit / (1024 * 1024));
    return QString();
}

bool readId(const QString& text, qint64* id) {
    bool ok = false;
    *id = text.toLongLong(&ok);
    // Zero, negatives and text that is not a whole number give false; *id is written even then.
    return ok && *id > 0;
}

// A "--database" as the very last argument has no value to test and is not reported here;
// ArgumentReader reports it instead.
bool emptyDatabaseName(const QStringList& args) {
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--database") && args[i + 1].trimmed().isEmpty())
            return true;
    return false;
}

int usageError(const QString& message) {
    QTextStream(stderr) << "korvelctl: " << message << "\n";
    // Status 2 marks bad arguments, as against 1 from failure().
    return 2;
}

int failure(const QString& message) {
    QTextStream(stderr) << "korvelctl: " << message << "\n";
    return 1;
}

} // namespace korvelctl
