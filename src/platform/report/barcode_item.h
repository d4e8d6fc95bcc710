// A Code 128 barcode or a QR code drawn by zint from an expression.
#pragma once

#include "platform/report/report_item.h"
#include "platform/report/text_template.h"

namespace report {

// <barcode x y w h type="code128|qr" ecc="L|M|Q|H">[PaymentBarcode(...)]</barcode>
// Code 128 fills the box; a QR code is the largest square that fits, at the top-left corner.
// Both include their quiet zones. An empty text or one zint refuses draws nothing.
class BarcodeItem : public ReportItem {
public:
    enum class Type { Code128, Qr };
    bool read(const ItemElement& element, QString* error) override;
    void layout(const LayoutContext& context, PageDisplayList& page) const override;

    // The dark modules of a symbol fitted into `box` (mm); empty when it cannot be encoded.
    static QVector<QRectF> encode(Type type, const QByteArray& data, const QRectF& box, int qrEcc = 2);

private:
    Type m_type = Type::Code128;
    int m_ecc = 2;
    std::optional<TextTemplate> m_text;
};

} // namespace report
