// Barcodes and QR codes of a template, encoded with zint.
#include "platform/report/barcode_item.h"

#include <zint.h>

#include <array>

namespace report {

bool BarcodeItem::read(const ItemElement& e, QString* error) {
    if (!readGeometry(e, error))
        return false;
    const QString type = e.string(QStringLiteral("type"), QStringLiteral("code128")).toLower();
    if (type == QLatin1String("code128"))
        m_type = Type::Code128;
    else if (type == QLatin1String("qr"))
        m_type = Type::Qr;
    else {
        if (error)
            *error = QStringLiteral("неизвестный тип штрих-кода \"%1\" (code128 или qr)").arg(type);
        return false;
    }
    const QString ecc = e.string(QStringLiteral("ecc"), QStringLiteral("M")).toUpper();
    m_ecc = QStringLiteral("LMQH").indexOf(ecc) + 1;
    if (m_ecc <= 0 || ecc.size() != 1) {
        if (error)
            *error = QStringLiteral("уровень коррекции ecc=\"%1\": ожидается L, M, Q или H").arg(ecc);
        return false;
    }
    QString textError;
    m_text = TextTemplate::parse(e.text.trimmed(), &textError);
    if (!m_text) {
        if (error)
            *error = textError;
        return false;
    }
    return true;
}

namespace {

QImage encodeSymbol(BarcodeItem::Type type, const QByteArray& data, int qrEcc) {
    QImage image;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol)
        return image;
    const bool qr = type == BarcodeItem::Type::Qr;
    symbol->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
    // Bytes as given: the QR text is UTF-8 and says so in its own header.
    symbol->input_mode = DATA_MODE;
    if (qr) {
        symbol->option_1 = qrEcc;
        // One fixed mask, the checkerboard, which breaks up runs and blocks of one colour: choosing
        // the best of the eight masks took most of the time of a notice, and readers accept any.
        symbol->option_3 = (0 + 1) << 8;
    }
    const int rc =
        ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (rc < ZINT_ERROR && symbol->rows > 0 && symbol->width > 0) {
        const int quiet = qr ? 4 : 10; // modules of white around the symbol
        const int rows = qr ? symbol->rows : 1;
        // Black first, then white: the PDF writer stores a two-colour picture of exactly this table
        // as a 1-bit mask; any other table (white first too) makes it an 8-bit colour picture.
        image = QImage(symbol->width + 2 * quiet, rows + (qr ? 2 * quiet : 0), QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image.fill(BarcodeItem::kLight);
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < symbol->width; ++col)
                if ((symbol->encoded_data[row][col >> 3] >> (col & 7)) & 1)
                    image.setPixel(col + quiet, row + (qr ? quiet : 0), BarcodeItem::kDark);
    }
    ZBarcode_Delete(symbol);
    return image;
}

} // namespace

QImage BarcodeItem::symbol(Type type, const QByteArray& data, int qrEcc) {
    if (data.isEmpty())
        return QImage();
    struct Entry {
        Type type = Type::Code128;
        int ecc = 0;
        QByteArray data;
        QImage image;
    };
    thread_local std::array<Entry, 4> cache;
    thread_local size_t next = 0;
    for (const Entry& e : cache)
        if (e.type == type && e.ecc == qrEcc && e.data == data && !e.image.isNull())
            return e.image;
    QImage image = encodeSymbol(type, data, qrEcc);
    if (!image.isNull())
        cache[next++ % cache.size()] = {type, qrEcc, data, image};
    return image;
}

void BarcodeItem::layout(const LayoutContext& context, PageDisplayList& page) const {
    const QString text = m_text->evaluate(context.eval);
    if (text.isEmpty())
        return;
    DisplayItem d;
    d.kind = DisplayItem::Kind::Bars;
    d.rect = placed(context);
    d.image = symbol(m_type, text.toUtf8(), m_type == Type::Qr ? m_ecc : 0);
    if (d.image.isNull() || d.rect.isEmpty())
        return;
    if (m_type == Type::Qr) {
        const double side = std::min(d.rect.width(), d.rect.height());
        d.rect.setSize(QSizeF(side, side));
    }
    page.items.append(std::move(d));
}

} // namespace report
