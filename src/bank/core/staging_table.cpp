// The staging table of one opening of the import window.
#include "bank/core/staging_table.h"

#include "bank/core/import_statements.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QRandomGenerator>

namespace bank {

StagingTable::StagingTable(db::Session& session, std::function<int()> draw)
    : m_session(session), m_draw(std::move(draw)) {
    if (!m_draw)
        m_draw = [] { return int(QRandomGenerator::global()->bounded(90)) + 5; };
}

StagingTable::~StagingTable() {
    if (exists())
        drop();
}

bool StagingTable::create() {
    // A table from an earlier create() is dropped first, so one object holds at most one table.
    drop();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A fresh number on each attempt; after all fail, only the last server message is kept and
        // m_number stays 0.
        const int n = m_draw();
        try {
            m_session.execScript(sql::createStaging(n));
            m_number = n;
            m_error.clear();
            return true;
        } catch (const db::Error& e) {
            m_error = e.message();
        }
    }
    return false;
}

void StagingTable::drop() {
    if (!exists())
        return;
    m_session.execIgnoringErrors(sql::dropStaging(m_number));
    // Reset whether or not the drop succeeded, so exists() turns false and the destructor drops
    // nothing more.
    m_number = 0;
}

QString StagingTable::name() const {
    return exists() ? sql::stagingTable(m_number) : QString();
}

} // namespace bank
