// The small demo register that a fresh installation can be filled with to try the workstation.
#pragma once

namespace db {
class Session;
}

namespace sample {

// Two cities with a few streets and entrances, about forty subscribers with tariffs, benefits
// and payments (summa is the sum of each subscriber's payments), one disconnected apartment,
// the company's requisites, a notice banner, an employee and a service request. Written in
// one transaction; refuses a database that already has subscribers.
class DemoRegister {
public:
    explicit DemoRegister(db::Session& session) : m_session(session) {}

    // Throws std::runtime_error when subscribers exist, db::Error when the server refuses.
    // Returns the number of subscribers written.
    int fill();

private:
    db::Session& m_session;
};

} // namespace sample
