#include "tools/korvelctl/commands.h"

#include <QTextStream>

namespace korvelctl {

ArgumentReader::ArgumentReader(const QStringList& args, const QStringList& valueOptions,
                               const QStringList& flags) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (valueOptions.contains(a) || a == QLatin1String("--database")) {
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) {
                m_error = QStringLiteral("option %1 needs a value").arg(a);
                return;
            }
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
    return v.isEmpty() ? def : v.last();
}

QStringList ArgumentReader::values(const QString& option) const {
    QStringList v = m_values.values(option);
    std::reverse(v.begin(), v.end()); // QMultiMap gives the latest first
    return v;
}

bool ArgumentReader::flag(const QString& flag) const {
    return m_flags.contains(flag);
}

int usageError(const QString& message) {
    QTextStream(stderr) << "korvelctl: " << message << "\n";
    return 2;
}

int failure(const QString& message) {
    QTextStream(stderr) << "korvelctl: " << message << "\n";
    return 1;
}

} // namespace korvelctl
