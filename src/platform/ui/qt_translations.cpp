// Loading Qt's Russian translations.
#include "platform/ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

namespace {

// Texts Qt draws that its Russian translation lacks: the kinds of the file dialog's type column.
class MissingTranslations : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0)
            return QString();
        static const struct {
            const char* source;
            const char* russian;
        } kTexts[] = {{"Folder", "Папка"},    {"Drive", "Диск"},   {"File", "Файл"},
                      {"%1 File", "Файл %1"}, {"Alias", "Ссылка"}, {"Shortcut", "Ярлык"}};
        for (const auto& t : kTexts)
            if (qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.russian);
        return QString();
    }
};

} // namespace

bool installQtTranslations(QCoreApplication& app) {
    // The translator lives as long as the application: it is the application's child.
    auto* translator = new QTranslator(&app);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // Installed last, so asked first; it answers only what Qt's translation leaves in English.
    return QCoreApplication::installTranslator(translator) &&
           QCoreApplication::installTranslator(new MissingTranslations(&app));
}

} // namespace ui
