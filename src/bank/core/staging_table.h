// The staging table of one opening of the import window: korvel.oplatar + a number from 5 to 94.
#pragma once

#include <QString>
#include <functional>

namespace db {
class Session;
}

namespace bank {

class StagingTable {
public:
    // `draw` gives the candidate numbers; by default random numbers from 5 to 94.
    explicit StagingTable(db::Session& session, std::function<int()> draw = {});
    ~StagingTable(); // drops the table if it is still there
    StagingTable(const StagingTable&) = delete;
    StagingTable& operator=(const StagingTable&) = delete;

    // Draws a number and creates the table; a number taken by another workstation (the creation
    // fails) is drawn again, at most kAttempts times. False with the last server message then.
    bool create();
    // Drops the table and its view; a failure is ignored.
    void drop();

    static constexpr int kAttempts = 30;

    bool exists() const { return m_number != 0; }
    int number() const { return m_number; }
    QString name() const; // "oplatar37"
    const QString& error() const { return m_error; }

private:
    db::Session& m_session;
    std::function<int()> m_draw;
    int m_number = 0;
    QString m_error;
};

} // namespace bank
