// Reading template files.
#include "platform/report/report_template.h"

#include "platform/report/item_factory.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace report {

namespace {

// Puts a message in the form used by every template error: source name, line number, then the
// text.
QString located(const QString& source, qint64 line, const QString& message) {
    return QStringLiteral("Шаблон %1, строка %2: %3").arg(source).arg(line).arg(message);
}

std::optional<QPageSize> pageSizeByName(const QString& name) {
    // The match ignores case and surrounding spaces, so " a4" gives A4. An unknown name gives
    // nullopt, which loadFromData reports as an unknown page format.
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("A4"))
        return QPageSize(QPageSize::A4);
    if (n == QLatin1String("A5"))
        return QPageSize(QPageSize::A5);
    if (n == QLatin1String("A3"))
        return QPageSize(QPageSize::A3);
    if (n == QLatin1String("LETTER"))
        return QPageSize(QPageSize::Letter);
    return std::nullopt;
}

} // namespace

const Band* ReportTemplate::band(Band::Type type) const {
    // Any type other than PageHeader or Master selects the footer slot.
    const std::optional<Band>& b = type == Band::Type::PageHeader ? m_header
                                   : type == Band::Type::Master   ? m_master
                                                                  : m_footer;
    return b ? &*b : nullptr;
}

bool ReportTemplate::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Шаблон %1 не открывается: %2").arg(path, file.errorString());
        return false;
    }
    // Relative picture file names in items resolve against the template file's own directory.
    return loadFromData(file.readAll(), path, QFileInfo(path).absolutePath(), error);
}

bool ReportTemplate::loadFromData(const QByteArray& xml, const QString& sourceName, const QString& baseDir,
                                  QString* error) {
    *this = ReportTemplate();
    m_sourceName = sourceName;
    // This is the page set-up when the file has no <page> element: A4 portrait with 5 mm margins.
    m_pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                               QPageLayout::Millimeter);
    QXmlStreamReader r(xml);
    // The reader's current line is taken when the failure is reported, so the message points at
    // the element being read.
    auto fail = [&](const QString& message) {
        if (error)
            *error = located(sourceName, r.lineNumber(), message);
        return false;
    };

    if (!r.readNextStartElement())
        return fail(r.hasError() ? r.errorString() : QStringLiteral("пустой файл"));
    if (r.name() != QLatin1String("report"))
        return fail(QStringLiteral("ожидается элемент <report>, а не <%1>").arg(r.name()));
    bool ok = true;
    // A missing version attribute counts as version 1. A non-integer value or one outside
    // 1…kFormatVersion is rejected.
    const int version = r.attributes().hasAttribute(QStringLiteral("version"))
                            ? r.attributes().value(QStringLiteral("version")).toInt(&ok)
                            : 1;
    if (!ok || version < 1 || version > kFormatVersion)
        return fail(QStringLiteral("версия формата %1 не поддерживается (поддерживается %2)")
                        .arg(r.attributes().value(QStringLiteral("version")))
                        .arg(kFormatVersion));

    while (r.readNextStartElement()) {
        ItemElement e{r.name().toString(), r.attributes(), QString(), baseDir};
        QString message;
        if (e.tag == QLatin1String("page")) {
            QPageSize size(QPageSize::A4);
            // Width and height win over `size`. If only one is given, the other defaults to A4's
            // 210 or 297 mm.
            if (e.has(QStringLiteral("width")) || e.has(QStringLiteral("height"))) {
                size = QPageSize(QSizeF(e.number(QStringLiteral("width"), 210, &message),
                                        e.number(QStringLiteral("height"), 297, &message)),
                                 QPageSize::Millimeter);
            } else if (e.has(QStringLiteral("size"))) {
                auto named = pageSizeByName(e.string(QStringLiteral("size")));
                if (!named)
                    return fail(QStringLiteral("неизвестный формат страницы \"%1\"")
                                    .arg(e.string(QStringLiteral("size"))));
                size = *named;
            }
            const QString orientation = e.string(QStringLiteral("orientation"), QStringLiteral("portrait"));
            if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
                return fail(
                    QStringLiteral("ориентация \"%1\": ожидается portrait или landscape").arg(orientation));
            const QMarginsF margins(e.number(QStringLiteral("left"), 5, &message),
                                    e.number(QStringLiteral("top"), 5, &message),
                                    e.number(QStringLiteral("right"), 5, &message),
                                    e.number(QStringLiteral("bottom"), 5, &message));
            if (!message.isEmpty())
                return fail(message);
            m_pageLayout = QPageLayout(size,
                                       orientation == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait,
                                       QMarginsF(), QPageLayout::Millimeter);
            // The minimum margins are cleared first so that margins as small as zero are accepted
            // by setMargins instead of being held to the page size's own minimum.
            m_pageLayout.setMinimumMargins(QMarginsF());
            m_pageLayout.setMargins(margins);
            // Any content of <page> is ignored.
            r.skipCurrentElement();
            continue;
        }
        if (e.tag != QLatin1String("band"))
            return fail(QStringLiteral("неизвестный элемент <%1>").arg(e.tag));

        Band band;
        const QString type = e.string(QStringLiteral("type"));
        if (type == QLatin1String("pageHeader"))
            band.type = Band::Type::PageHeader;
        else if (type == QLatin1String("master"))
            band.type = Band::Type::Master;
        else if (type == QLatin1String("pageFooter"))
            band.type = Band::Type::PageFooter;
        else
            return fail(
                QStringLiteral("неизвестный тип бэнда \"%1\" (pageHeader, master, pageFooter)").arg(type));
        // Number errors gather in `message`, which keeps only the first one, and are checked
        // together below.
        band.height = e.number(QStringLiteral("height"), 0, &message);
        band.dataSet = e.string(QStringLiteral("dataset"));
        band.maxRowsPerPage = int(e.number(QStringLiteral("maxRowsPerPage"), 0, &message));
        band.splitAt = e.number(QStringLiteral("splitAt"), 0, &message);
        if (!message.isEmpty())
            return fail(message);
        if (band.height <= 0)
            return fail(QStringLiteral("у бэнда должна быть положительная высота (height)"));
        if (band.type != Band::Type::Master && !band.dataSet.isEmpty())
            return fail(QStringLiteral("набор данных можно задать только бэнду master"));
        if (band.maxRowsPerPage < 0)
            return fail(QStringLiteral("maxRowsPerPage не может быть отрицательным"));
        // A cut is allowed only inside a master band printed once per page. For example, height
        // 140 accepts splitAt 70, but rejects 140 or any value when maxRowsPerPage is not 1.
        if (band.splitAt < 0 || band.splitAt >= band.height ||
            (band.splitAt > 0 && (band.type != Band::Type::Master || band.maxRowsPerPage != 1)))
            return fail(
                QStringLiteral("splitAt задаётся бэнду master с maxRowsPerPage=\"1\" внутри его высоты"));
        std::optional<Band>& slot = band.type == Band::Type::PageHeader ? m_header
                                    : band.type == Band::Type::Master   ? m_master
                                                                        : m_footer;
        // A second band of the same type is rejected. A band is stored in its slot only after all
        // its items have been read.
        if (slot)
            return fail(QStringLiteral("бэнд \"%1\" задан дважды").arg(type));

        while (r.readNextStartElement()) {
            ItemElement item{r.name().toString(), r.attributes(), QString(), baseDir};
            // The line is taken before readElementText moves the reader to the item's end tag, so
            // item errors point at the item's start.
            const qint64 line = r.lineNumber();
            auto created = ItemFactory::instance().create(item.tag);
            if (!created)
                return fail(QStringLiteral("неизвестный объект <%1>").arg(item.tag));
            // A nested element inside an item makes the reader raise an error. The loop then
            // stops, and the check after it reports the reader's message.
            item.text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (r.hasError())
                break;
            QString itemError;
            if (!created->read(item, &itemError)) {
                if (error)
                    *error = located(sourceName, line, QStringLiteral("<%1>: %2").arg(item.tag, itemError));
                return false;
            }
            band.items.push_back(std::move(created));
        }
        if (r.hasError())
            break;
        slot = std::move(band);
    }
    if (r.hasError())
        return fail(r.errorString());
    return true;
}

} // namespace report
