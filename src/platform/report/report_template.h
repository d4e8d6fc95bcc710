// A report template read from our XML file format: page set-up and bands of positioned items.
#pragma once

#include "platform/report/band.h"

#include <QPageLayout>
#include <QString>
#include <optional>

namespace report {

// File format (units are millimetres, sizes of fonts in points):
//   <report version="1">
//     <page size="A4" orientation="portrait" left="5" top="5" right="5" bottom="5"/>
//     <band type="pageHeader" height="10"> items </band>
//     <band type="master" dataset="frxDBDataset1" height="140" maxRowsPerPage="1"> items </band>
//     <band type="pageFooter" height="8"> items </band>
//   </report>
// Items are the tags of ItemFactory. `size` may instead be given as width="…" height="…".
class ReportTemplate {
public:
    static constexpr int kFormatVersion = 1;

    // Reads a file. On failure returns false and sets *error to a text naming the file and line.
    bool load(const QString& path, QString* error);
    // Reads XML from memory; `sourceName` names it in errors, `baseDir` resolves picture files.
    bool loadFromData(const QByteArray& xml, const QString& sourceName, const QString& baseDir,
                      QString* error);

    QPageLayout pageLayout() const { return m_pageLayout; }
    const Band* band(Band::Type type) const;
    const QString& sourceName() const { return m_sourceName; }

private:
    QPageLayout m_pageLayout;
    std::optional<Band> m_header, m_master, m_footer;
    QString m_sourceName;
};

} // namespace report
