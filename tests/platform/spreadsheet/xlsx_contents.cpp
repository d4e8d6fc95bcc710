// Reads the first sheet of an XLSX workbook through `unzip -p` and a stream XML reader.
#include "tests/platform/spreadsheet/xlsx_contents.h"

#include <QProcess>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

namespace {

// Runs `unzip -p`, which writes the one named entry of the archive to standard output, and waits
// up to 30 seconds for it. A timeout or a nonzero exit puts the command and unzip's standard error
// text into *error and returns an empty array.
QByteArray unzipEntry(const QString& path, const QString& entry, QString* error) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, entry});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) {
        *error = QStringLiteral("unzip %1 %2: %3")
                     .arg(path, entry, QString::fromUtf8(unzip.readAllStandardError()));
        return {};
    }
    return unzip.readAllStandardOutput();
}

// One entry of cellXfs: the number format id and font index it points to. The zero defaults are
// also what `xfs.value()` hands back for an index it does not hold.
struct Style {
    int numFmtId = 0;
    int fontId = 0;
};

} // namespace

QHash<QString, XlsxCell> readXlsx(const QString& path, QString* error) {
    QHash<QString, XlsxCell> cells;
    const QByteArray stylesXml = unzipEntry(path, QStringLiteral("xl/styles.xml"), error);
    const QByteArray sheetXml = unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"), error);
    // An entry that could not be read comes back empty, and so does an empty entry; either way the
    // result is an empty hash.
    if (stylesXml.isEmpty() || sheetXml.isEmpty())
        return cells;

    // Styles: custom number formats, which fonts are bold, and the cell formats (xf) using them.
    QHash<int, QString> formats;
    // Indexed by a font's position within <fonts>, which is how an xf's fontId refers to it.
    QVector<bool> boldFonts;
    QVector<Style> xfs;
    {
        QXmlStreamReader xml(stylesXml);
        // The flags confine font and xf to their own lists, so an xf outside cellXfs (cellStyleXfs
        // has them too) is not counted, and the position in xfs matches a cell's "s" attribute.
        bool inFonts = false, inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            const QString name = xml.name().toString();
            if (xml.isStartElement()) {
                if (name == QLatin1String("numFmt"))
                    formats.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                   xml.attributes().value(QLatin1String("formatCode")).toString());
                else if (name == QLatin1String("fonts"))
                    inFonts = true;
                else if (name == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inFonts && name == QLatin1String("font"))
                    boldFonts << false;
                else if (inFonts && name == QLatin1String("b"))
                    boldFonts.last() = true;
                else if (inCellXfs && name == QLatin1String("xf"))
                    xfs << Style{xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 xml.attributes().value(QLatin1String("fontId")).toInt()};
            } else if (xml.isEndElement()) {
                if (name == QLatin1String("fonts"))
                    inFonts = false;
                else if (name == QLatin1String("cellXfs"))
                    inCellXfs = false;
            }
        }
    }

    QXmlStreamReader xml(sheetXml);
    QString ref;
    XlsxCell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        // A <c> starts a cell: "r" is its reference, such as "B3". A missing "s" reads as 0, so
        // the cell takes the first xf.
        if (xml.isStartElement() && name == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            cell = XlsxCell();
            cell.type = xml.attributes().value(QLatin1String("t")).toString();
            const Style s = xfs.value(xml.attributes().value(QLatin1String("s")).toInt());
            // Only formats declared by numFmt elements are in `formats`, so a built-in id that
            // styles.xml does not list gives "".
            cell.format = formats.value(s.numFmtId);
            cell.bold = boldFonts.value(s.fontId);
        } else if (xml.isStartElement() && (name == QLatin1String("v") || name == QLatin1String("t"))) {
            // Appending joins the several <t> runs of an inline rich-text string. For a shared
            // string ("s"), the value stays the index written in <v>, because sharedStrings is not
            // read.
            cell.value += xml.readElementText();
        } else if (xml.isEndElement() && name == QLatin1String("c")) {
            // Stored when the cell ends, so a cell without <v> is kept with an empty value.
            cells.insert(ref, cell);
        }
    }
    // The cells read before a parse error are still returned alongside the message.
    if (xml.hasError())
        *error = xml.errorString();
    return cells;
}
