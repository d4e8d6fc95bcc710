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

    // The symbol with its quiet zones, one black pixel per dark module (a Code 128 symbol is one pixel
    // high); a null image when it cannot be encoded. The last few symbols are kept, so the two halves
    // of a notice encode their common code once.
    static QImage symbol(Type type, const QByteArray& data, int qrEcc = 2);
    // The pixel indexes of a symbol's dark and light modules.
    static constexpr uint kDark = 0;
    static constexpr uint kLight = 1;

private:
    Type m_type = Type::Code128;
    int m_ecc = 2;
    std::optional<TextTemplate> m_text;
};

} // namespace report
