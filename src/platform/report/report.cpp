// The report facade.
#include "platform/report/report.h"

#include "platform/report/page_painter.h"
#include "platform/report/report_layout.h"

#include <QFileInfo>

namespace report {

// clear() runs first, so a failed load leaves no template and keeps the template's error text. The
// new template is installed only when it has loaded.
bool Report::load(const QString& path) {
    clear();
    auto tmpl = std::make_shared<ReportTemplate>();
    if (!tmpl->load(path, &m_error))
        return false;
    m_template = std::move(tmpl);
    return true;
}

bool Report::loadFromData(const QByteArray& xml, const QString& sourceName, const QString& baseDir) {
    clear();
    auto tmpl = std::make_shared<ReportTemplate>();
    if (!tmpl->loadFromData(xml, sourceName, baseDir, &m_error))
        return false;
    m_template = std::move(tmpl);
    return true;
}

void Report::clear() {
    m_template.reset();
    m_error.clear();
}

// Without a title, the template's file name without its extensions is used: "a/b.fr3" gives "b".
// With no template, the layout is made over a null template.
std::shared_ptr<const PageSource> Report::prepare(const QString& title) const {
    QString t = title;
    if (t.isEmpty() && m_template)
        t = QFileInfo(m_template->sourceName()).completeBaseName();
    return std::make_shared<ReportLayout>(m_template, m_data, t);
}

// The old error is dropped first, so a success never leaves a stale message behind.
bool Report::exportPdf(const QString& path) {
    m_error.clear();
    return PagePainter::writePdf(*prepare(), path, &m_error);
}

bool Report::print(QPagedPaintDevice& printer) {
    m_error.clear();
    return PagePainter::print(*prepare(), printer, &m_error);
}

} // namespace report
