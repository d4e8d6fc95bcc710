// Exporting the subscriber register for a bank: reading it from the database, and the file.
#pragma once

#include "bankexport/core/register_layout.h"
#include "billing/charge_statements.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace db {
class Session;
}

namespace bankexport {

struct ExportRequest {
    billing::ChargingMode mode = billing::ChargingMode::InArrears;
    int months = 1;
    std::optional<int> city; // id_gorod; none for the whole register
    LayoutOptions layout;    // its inn is filled from the requisites when empty
};

class RegisterExport {
public:
    // The subscribers of the register statement, in its order.
    static std::vector<SubscriberRow> readSubscribers(db::Session& session, billing::ChargingMode mode,
                                                      int months, std::optional<int> city);
    // The company's taxpayer number; empty without requisites.
    static QString companyInn(db::Session& session);

    // Checks the template, reads the subscribers and builds the register text. Throws
    // ExportError (a bad template length before anything is read, a subscriber without an
    // amount to pay) and db::Error.
    static QString build(db::Session& session, ExportRequest request, const Progress& progress = {});

    // The register as the bank's file holds it: Windows-1251 (a character it lacks becomes "?").
    static QByteArray encode(const QString& text);
    // Writes the encoded text as a files::SafeFile (mode 0600, whole or not at all; a folder,
    // device or missing folder refused), so a failure leaves the target as it was and no partial
    // file. Throws ExportError on failure.
    static void save(const QString& fileName, const QString& text);
};

} // namespace bankexport
