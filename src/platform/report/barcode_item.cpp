// Barcodes and QR codes of a template, encoded with zint.
#include "platform/report/barcode_item.h"

#include <zint.h>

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

QVector<QRectF> BarcodeItem::encode(Type type, const QByteArray& data, const QRectF& box, int qrEcc) {
    QVector<QRectF> bars;
    if (data.isEmpty() || box.isEmpty())
        return bars;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol)
        return bars;
    symbol->symbology = type == Type::Qr ? BARCODE_QRCODE : BARCODE_CODE128;
    // Bytes as given: the QR text is UTF-8 and says so in its own header.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    if (type == Type::Qr)
        symbol->option_1 = qrEcc;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    if (rc < ZINT_ERROR && symbol->vector && symbol->vector->width > 0 && symbol->vector->height > 0) {
        const double vw = symbol->vector->width, vh = symbol->vector->height;
        double sx = box.width() / vw, sy = box.height() / vh;
        if (type == Type::Qr)
            sx = sy = std::min(sx, sy);
        for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
            if (r->colour == -1 || r->colour == 7)
                bars.append(
                    QRectF(box.left() + r->x * sx, box.top() + r->y * sy, r->width * sx, r->height * sy));
    }
    ZBarcode_Delete(symbol);
    return bars;
}

void BarcodeItem::layout(const LayoutContext& context, PageDisplayList& page) const {
    const QString text = m_text->evaluate(context.eval);
    if (text.isEmpty())
        return;
    DisplayItem d;
    d.kind = DisplayItem::Kind::Bars;
    d.rect = placed(context);
    d.bars = encode(m_type, text.toUtf8(), d.rect, m_ecc);
    if (!d.bars.isEmpty())
        page.items.append(std::move(d));
}

} // namespace report
