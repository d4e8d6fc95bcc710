#include "platform/office/word_processor.h"
#include "platform/settings/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace office {

namespace {

// Exit statuses of the bridge script.
constexpr int kBridgeCannotStart = 3;

QString userName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QStringLiteral("user");
    // A pipe name is a file name: keep it plain.
    for (QChar& c : user)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return user;
}

QString lastLine(const QByteArray& text) {
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

OfficeOptions OfficeOptions::defaults() {
    OfficeOptions o;
    // The system's interpreter, which python3-uno extends, ahead of any other python3 on PATH.
    o.python = qEnvironmentVariable("KORVEL_PYTHON");
    if (o.python.isEmpty())
        o.python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                         : QStringLiteral("python3");
    o.bridgeScript = settings::AppPaths::forThisProgram().officeBridgePath();
    o.soffice = qEnvironmentVariable("KORVEL_SOFFICE", QStringLiteral("soffice"));
    o.pipeName = qEnvironmentVariable("KORVEL_OFFICE_PIPE", QStringLiteral("korvel_office_") + userName());
    o.profileDir = QDir::tempPath() + QStringLiteral("/") + o.pipeName + QStringLiteral("_profile");
    o.headless = qEnvironmentVariable("KORVEL_OFFICE_HEADLESS") == QLatin1String("1");
    return o;
}

WordProcessor::WordProcessor(OfficeOptions options) : m_options(std::move(options)) {}

OfficeResult WordProcessor::newDocument(const QString& templateFile, const QList<Replacement>& replacements) {
    return run(QStringLiteral("new"), templateFile, replacements, QString());
}

OfficeResult WordProcessor::exportDocument(const QString& templateFile,
                                           const QList<Replacement>& replacements, const QString& outFile) {
    return run(QStringLiteral("new"), templateFile, replacements, QDir().absoluteFilePath(outFile));
}

OfficeResult WordProcessor::openTemplate(const QString& templateFile) {
    return run(QStringLiteral("open"), templateFile, {}, QString());
}

OfficeResult WordProcessor::quit() {
    return run(QStringLiteral("quit"), QString(), {}, QString());
}

OfficeResult WordProcessor::run(const QString& mode, const QString& templateFile,
                                const QList<Replacement>& replacements, const QString& outFile) {
    QJsonArray pairs;
    for (const Replacement& r : replacements)
        pairs.append(QJsonArray{r.first, r.second});
    QJsonObject request{
        {QStringLiteral("mode"), mode},
        {QStringLiteral("template"),
         templateFile.isEmpty() ? QString() : QDir().absoluteFilePath(templateFile)},
        {QStringLiteral("replacements"), pairs},
        {QStringLiteral("office"), QJsonObject{{QStringLiteral("soffice"), m_options.soffice},
                                               {QStringLiteral("pipe"), m_options.pipeName},
                                               {QStringLiteral("profile"), m_options.profileDir},
                                               {QStringLiteral("headless"), m_options.headless},
                                               {QStringLiteral("timeout"), m_options.startTimeoutSeconds}}},
    };
    if (!outFile.isEmpty())
        request.insert(QStringLiteral("out"), outFile);

    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // The UNO bridge of Python may crash when LibreOffice goes away under it. A new document is
    // filled hidden and stored or shown only at its end, so a crashed bridge has given the
    // operator nothing: one more bridge makes it again.
    const int attempts = mode == QLatin1String("new") ? 2 : 1;
    for (int attempt = 1;; ++attempt) {
        QProcess bridge;
        bridge.start(m_options.python, {m_options.bridgeScript});
        if (!bridge.waitForStarted())
            return {OfficeResult::Status::CannotStart,
                    m_options.python + QStringLiteral(": ") + bridge.errorString()};
        bridge.write(json);
        bridge.closeWriteChannel();
        // Starting LibreOffice cold and filling the document may take a while; the bridge gives up
        // on its own after the start time-out, this wait is only a backstop.
        if (!bridge.waitForFinished((m_options.startTimeoutSeconds + 120) * 1000)) {
            bridge.kill();
            bridge.waitForFinished();
            return {OfficeResult::Status::Failed, QStringLiteral("LibreOffice did not answer")};
        }
        const QString reason = lastLine(bridge.readAllStandardError());
        if (bridge.exitStatus() != QProcess::NormalExit) {
            if (attempt < attempts)
                continue;
            return {OfficeResult::Status::Failed, reason.isEmpty() ? bridge.errorString() : reason};
        }
        if (bridge.exitCode() == 0)
            return {};
        if (bridge.exitCode() == kBridgeCannotStart)
            return {OfficeResult::Status::CannotStart, reason};
        return {OfficeResult::Status::Failed, reason};
    }
}

} // namespace office
