// A register laid out as another set-up may have made it: the register's tables with the
// columns the workstation uses, money and text of the kinds such a set-up may have chosen, a few
// hundred subscribers and payments, two payment archives, the scratch table otkl and a view.
#pragma once

#include <QString>

namespace db {
class Session;
}

namespace testsupport {

struct ForeignLayout {
    QString money = QStringLiteral("double precision"); // of abonenti and tarifi; or "numeric"
    bool varchar = true;                                // text(n) as varchar(n), else as text
    bool keys = true;                                   // primary keys, unique keys and references
    bool missingArchive = false;                        // spisarh also lists an archive whose table is gone
    bool hashedPasswords = false; // one password already a Blowfish hash (pgcrypto in public)
};

// Replaces the schema korvel of the session's database by such a register.
void makeForeignRegister(db::Session& session, const ForeignLayout& layout);

} // namespace testsupport
