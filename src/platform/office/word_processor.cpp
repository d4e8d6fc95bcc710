#include "platform/office/word_processor.h"
#include "platform/files/safe_file.h"
#include "platform/settings/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace office {

namespace {

// Exit statuses of the bridge script.
constexpr int kBridgeCannotStart = 3;

bool ownedPrivately(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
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
    // The account's number, not its name: USER may be unset or shared, the uid is not.
    o.pipeName =
        qEnvironmentVariable("KORVEL_OFFICE_PIPE", QStringLiteral("korvel_office_%1").arg(::geteuid()));
    o.profileDir = profileFor(o.pipeName);
    o.headless = qEnvironmentVariable("KORVEL_OFFICE_HEADLESS") == QLatin1String("1");
    return o;
}

QString OfficeOptions::profileFor(const QString& pipeName) {
    return privateBaseFolder() + QStringLiteral("/office-") + pipeName;
}

QString privateBaseFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) &&
        ::lstat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        ownedPrivately(st))
        return runtime + QStringLiteral("/korvel");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/korvel");
}

bool privateFolder(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Папка %1 %2").arg(path, why);
        return false;
    };
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        QDir().mkpath(QFileInfo(path).absolutePath());
        // mkdir, not mkpath: a folder someone else makes meanwhile must not pass as ours.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return refuse(QStringLiteral("не создаётся: ") + QString::fromLocal8Bit(std::strerror(errno)));
        if (::lstat(name.constData(), &st) != 0)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISLNK(st.st_mode))
        return refuse(QStringLiteral("— символическая ссылка; удалите её"));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("— не папка; удалите этот файл"));
    if (st.st_uid != ::geteuid())
        return refuse(QStringLiteral("принадлежит другому пользователю (uid %1); удалите её").arg(st.st_uid));
    if ((st.st_mode & 077) != 0)
        return refuse(
            QStringLiteral("открыта другим пользователям (права %1); удалите её или выполните chmod 700")
                .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0')));
    return true;
}

bool officeShowsWindows(const QString& soffice) {
    QString program = soffice;
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    const QString real = program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
    if (real.isEmpty())
        return true;
    return !QDir(QFileInfo(real).absolutePath())
                .entryList({QStringLiteral("libvclplug_*")}, QDir::Files)
                .isEmpty();
}

WordProcessor::WordProcessor(OfficeOptions options) : m_options(std::move(options)) {}

int WordProcessor::endOfficeOf(const QString& pipeName) {
    if (pipeName.isEmpty())
        return 0;
    // Every office of the pipe carries it in its command line ("--accept=pipe,name=P;urp;").
    const QByteArray marker = "pipe,name=" + pipeName.toUtf8() + ';';
    QList<pid_t> dying;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || pid == ::getpid())
            continue;
        struct stat st {};
        const QByteArray dir = QFile::encodeName(QStringLiteral("/proc/") + entry);
        if (::stat(dir.constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker) &&
            ::kill(pid, SIGKILL) == 0)
            dying.append(pid);
    }
    // Until they have ended (or are zombies their parent has not reaped): a new office started
    // at once on the same pipe and profile would otherwise meet the one going away.
    QElapsedTimer waited;
    waited.start();
    for (const pid_t pid : dying) {
        while (waited.elapsed() < 5000) {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ"))
                break;
            QThread::msleep(10);
        }
    }
    return int(dying.size());
}

OfficeResult WordProcessor::newDocument(const QString& templateFile, const QList<Replacement>& replacements) {
    if (m_options.headless || officeShowsWindows(m_options.soffice))
        return run(QStringLiteral("new"), templateFile, replacements, QString());
    // No window to show it in: a PDF for the desktop's viewer, made by an office that is ended
    // again (an invisible one would stay behind, holding the profile, until the next login).
    const QString folder = privateBaseFolder() + QStringLiteral("/documents");
    QString error;
    if (!privateFolder(folder, &error))
        return {OfficeResult::Status::Failed, error, {}};
    // The viewer may still show yesterday's contracts' files; older ones are nobody's.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& old : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        if (old.lastModified() < dayAgo)
            QFile::remove(old.absoluteFilePath());
    const QString pdf =
        folder + QStringLiteral("/%1-%2.pdf")
                     .arg(QFileInfo(templateFile).completeBaseName(),
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz")));
    WordProcessor batch(m_options);
    batch.m_cancelled = m_cancelled;
    batch.m_options.headless = true;
    batch.m_options.endWhatItStarts = true;
    OfficeResult result = batch.run(QStringLiteral("new"), templateFile, replacements, pdf);
    if (result.ok())
        result.viewerFile = pdf;
    return result;
}

OfficeResult WordProcessor::exportDocument(const QString& templateFile,
                                           const QList<Replacement>& replacements, const QString& outFile) {
    // The office stores by name and makes missing folders on its own: it stores into a folder of
    // this run's own (mode 0700), and the document reaches the operator's file as a files::SafeFile.
    QString error;
    if (!files::SafeFile::checkTarget(outFile, &error))
        return {OfficeResult::Status::Failed, error, {}};
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return {OfficeResult::Status::Failed,
                QStringLiteral("Не удалось создать временную папку: %1").arg(scratch.errorString()),
                {}};
    const QString stored = scratch.filePath(QStringLiteral("document.") + QFileInfo(outFile).suffix());
    OfficeResult result = run(QStringLiteral("new"), templateFile, replacements, stored);
    if (!result.ok())
        return result;
    QFile document(stored);
    if (!document.open(QIODevice::ReadOnly))
        return {OfficeResult::Status::Failed,
                QStringLiteral("LibreOffice не сохранил документ: %1").arg(document.errorString()),
                {}};
    if (!files::writeFile(outFile, document.readAll(), &error))
        return {OfficeResult::Status::Failed, error, {}};
    return result;
}

OfficeResult WordProcessor::openTemplate(const QString& templateFile) {
    if (!m_options.headless && !officeShowsWindows(m_options.soffice))
        return {OfficeResult::Status::Failed,
                QStringLiteral(
                    "Установленный LibreOffice работает без окон (пакет libreoffice-writer-nogui) и не "
                    "может открыть шаблон для правки. Установите LibreOffice Writer: sudo apt install "
                    "libreoffice-writer"),
                {}};
    return run(QStringLiteral("open"), templateFile, {}, QString());
}

OfficeResult WordProcessor::quit() {
    return run(QStringLiteral("quit"), QString(), {}, QString());
}

OfficeResult WordProcessor::run(const QString& mode, const QString& templateFile,
                                const QList<Replacement>& replacements, const QString& outFile) {
    QString profileError;
    if (!m_options.profileDir.isEmpty() && !privateFolder(m_options.profileDir, &profileError))
        return {OfficeResult::Status::Failed, profileError, {}};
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
                                               {QStringLiteral("end_started"), m_options.endWhatItStarts},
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
                    m_options.python + QStringLiteral(": ") + bridge.errorString(),
                    {}};
        bridge.write(json);
        bridge.closeWriteChannel();
        // Starting LibreOffice cold and filling the document may take a while, but not for ever:
        // an office that hung or was stopped never answers, and the bridge waits on it. Past the
        // answer time-out, or when cancelled, the bridge and the office of the pipe are ended.
        QElapsedTimer waited;
        waited.start();
        const qint64 limit = qint64(m_options.answerTimeoutSeconds) * 1000;
        while (bridge.state() != QProcess::NotRunning && !bridge.waitForFinished(100)) {
            const bool cancelled = m_cancelled && m_cancelled();
            if (!cancelled && waited.elapsed() < limit)
                continue;
            bridge.kill();
            bridge.waitForFinished();
            endOfficeOf(m_options.pipeName);
            if (cancelled)
                return {OfficeResult::Status::Cancelled,
                        QStringLiteral("Работа с LibreOffice отменена, его процесс завершён."),
                        {}};
            return {OfficeResult::Status::Failed,
                    QStringLiteral(
                        "LibreOffice не ответил за %1 с, его процесс завершён вместе с открытыми в нём "
                        "документами. Повторите команду.")
                        .arg(m_options.answerTimeoutSeconds),
                    {}};
        }
        const QString reason = lastLine(bridge.readAllStandardError());
        if (bridge.exitStatus() != QProcess::NormalExit) {
            if (attempt < attempts)
                continue;
            return {OfficeResult::Status::Failed, reason.isEmpty() ? bridge.errorString() : reason, {}};
        }
        if (bridge.exitCode() == 0)
            return {};
        if (bridge.exitCode() == kBridgeCannotStart)
            return {OfficeResult::Status::CannotStart, reason, {}};
        return {OfficeResult::Status::Failed, reason, {}};
    }
}

} // namespace office
