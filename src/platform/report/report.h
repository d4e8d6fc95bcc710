// A report as a window uses it: load a template, bind data sets and variables, preview, print or write PDF.
#pragma once

#include "platform/report/page_source.h"
#include "platform/report/report_data.h"
#include "platform/report/report_template.h"

#include <memory>

class QPagedPaintDevice;

namespace report {

// Typical use:
//   report::Report r;
//   if (!r.load(dir + "/report/Квитанция.fr3")) { /* r.errorText() names the file and line */ }
//   r.setDataSet("frxDBDataset1", rows);              // a db::Result: a snapshot of the rows
//   r.setVariable("mesy", "'" + periodText + "'");   // a report expression
//   auto pages = r.prepare();                         // give to the preview, or:
//   r.exportPdf(path);
// Errors come back as return values with errorText(); nothing here shows a message.
class Report {
public:
    // Replaces the template. On failure the report is left empty (no pages) and false returned.
    bool load(const QString& path);
    bool loadFromData(const QByteArray& xml, const QString& sourceName, const QString& baseDir = QString());
    void clear();
    bool hasTemplate() const { return m_template != nullptr; }
    const QString& errorText() const { return m_error; }

    ReportData& data() { return m_data; }
    void setDataSet(const QString& name, const db::Result& result) { m_data.setDataSet(name, result); }
    void setDataSource(const QString& name, std::shared_ptr<const DataSource> source) {
        m_data.setDataSource(name, std::move(source));
    }
    bool setVariable(const QString& name, const QString& expression) {
        return m_data.setVariable(name, expression);
    }
    void setVariableValue(const QString& name, const QVariant& value) {
        m_data.setVariableValue(name, value);
    }
    void setFunction(const QString& name, ReportFunction function) {
        m_data.setFunction(name, std::move(function));
    }

    // Pages over the data as bound now; laid out lazily as they are asked for.
    std::shared_ptr<const PageSource> prepare(const QString& title = QString()) const;
    bool exportPdf(const QString& path);
    // Prints every page on a printer the caller has set up (for example by the print dialog;
    // a QPrinter with setFullPage(true)) or on any other paged device.
    bool print(QPagedPaintDevice& printer);

private:
    std::shared_ptr<const ReportTemplate> m_template;
    ReportData m_data;
    QString m_error;
};

} // namespace report
