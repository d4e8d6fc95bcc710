// The statement of the subscriber register a bank receives, and the company's taxpayer number.
#pragma once

#include "billing/charge_statements.h"

#include <QString>

namespace bankexport {

// Every subscriber of the register (disconnected ones too) with what a register line is made of
// (account, name, address, tariff) and xxx and kopl for the charging mode and N months: in
// arrears kopl is the debt and xxx the debt less N months' charge; in advance xxx is the debt
// and kopl the debt plus N months' charge.
// With cityFilter the statement takes the city's key as the parameter :id_gorod. Rows come in
// address order (city, street, house, block, entrance, apartment, apartment letter), so a
// register reads like the address book. Throws std::invalid_argument for months below 1.
QString registerStatement(billing::ChargingMode mode, int months, bool cityFilter);

// The taxpayer number of the company (the first row of the requisites); no parameters.
QString companyInnStatement();

} // namespace bankexport

namespace bankexport {

// The cities the export window offers, by name.
inline const QString kCitiesStatement = QStringLiteral("select * from korvel.gorod ORDER BY city ASC");

} // namespace bankexport
