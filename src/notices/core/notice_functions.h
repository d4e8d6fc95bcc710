// Template functions of the notices: PaymentBarcode, PaymentBarcodeForAmount, NoticeTotal and PaymentQr.
#pragma once

namespace report {
class ReportData;
}

namespace notices {

// Makes the notice code functions callable from templates:
//   [PaymentBarcode(frxDBDataset2."inn", frxDBDataset1."id_abonenta", frxDBDataset1."koplsh")]
//   [PaymentBarcodeForAmount(inn, account, amount)]          amount in roubles, offset added
//   [NoticeTotal('Итого к оплате', frxDBDataset1."kopl")]  the total line; "Переплата: …" below 0
//   [PaymentQr(nazvanie, r_shet, bank, bik, k_shet, inn, id_abonenta, kopl,
//              city, street, n_dom_s_literoy, korpus, n_kvartiri)]   kopl '' : no Sum (blank notice)
void installNoticeFunctions(report::ReportData& data);

} // namespace notices
