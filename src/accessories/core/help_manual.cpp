// Looking for the manual beside the executable and in the installation's shared data.
#include "accessories/core/help_manual.h"

#include <QDir>
#include <QFileInfo>

namespace accessories {

// cleanPath folds "..": for "/usr/bin" the second candidate becomes
// "/usr/share/korvel/help/index.html".
QStringList manualCandidates(const QString& applicationDir) {
    const QDir dir(applicationDir);
    return {QDir::cleanPath(dir.filePath(QStringLiteral("help/index.html"))),
            QDir::cleanPath(dir.filePath(QStringLiteral("../share/korvel/help/index.html")))};
}

QString findManual(const QString& applicationDir) {
    for (const QString& path : manualCandidates(applicationDir))
        if (QFileInfo(path).isFile())
            return path;
    return QString();
}

QString manualPageOf(const QString& windowName) {
    // Static, so the table is built on the first call only.
    static const struct {
        const char* page;
        QStringList windows;
    } kPages[] = {
        {"main.html", {"TForm2"}},
        {"subscribers.html",
         {"TForm5", "TForm8", "TForm9", "TForm12", "TForm13", "TForm14", "TForm25", "TForm26", "TForm33"}},
        {"payments.html",
         {"TForm17", "TForm18", "TForm21", "TForm23", "TForm31", "TForm34", "DebtorsPreview",
          "DebtNoticePreview", "PaymentsPreview", "OverviewWindow", "StatementWindow", "StatementPreview"}},
        {"bank.html", {"TForm15", "TForm24", "TForm28", "TForm29"}},
        {"notices.html", {"TForm35", "TForm39", "NoticePreview", "MailingWindow", "MailSettingsDialog"}},
        {"requests.html", {"TForm38", "TForm40", "TForm41", "TForm43", "TForm44", "WorkOrderPreview"}},
        {"directories.html",
         {"TForm3", "TForm4", "TForm6", "TForm10", "TForm11", "TForm16", "TForm22", "TForm27"}},
        {"service.html", {"TForm1", "TForm7", "TForm19", "TForm20", "TForm42", "RestoreWindow"}},
    };
    // Linear search in table order: a window listed under two pages gets the first of them, and a
    // window under none gets the first page of the manual.
    for (const auto& p : kPages)
        if (p.windows.contains(windowName))
            return QString::fromLatin1(p.page);
    return QStringLiteral("index.html");
}

} // namespace accessories
