// Whether the register's schema is the one this program makes: older registers are brought up to
// date by the installer, newer ones need a newer program.
#pragma once

#include <QString>

namespace db {
class Session;
}

namespace setup {

// Compares the last step recorded in korvel.schema_version with the last step this program
// carries. Run at start, beside the check of who made the register: a program on an older
// register would fail later on a function the register lacks, and one on a newer register
// could write what it no longer understands.
class SchemaVersionCheck {
public:
    enum class State {
        NoRecord, // no korvel.schema_version: no register, or another set-up's (told elsewhere)
        Current,
        Older, // korvelctl init-db brings it up to date
        Newer, // needs a newer program
    };
    struct Finding {
        State state = State::NoRecord;
        int registerVersion = 0;
        int programVersion = 0;
        QString registerStep;    // the name of the register's last step
        QString registerProgram; // the program version that applied it, when recorded
    };

    // Reads the record. Throws db::Error.
    static Finding of(db::Session& session);
    // What a program says that cannot work on the register, or an empty text (Current, NoRecord).
    static QString text(const Finding& finding, const QString& database);
    // of() and text() in one.
    static QString refusal(db::Session& session, const QString& database);
};

} // namespace setup
