// What a stored change of a directory did to the subscribers.
#pragma once

namespace db {
class Result;
class Session;
} // namespace db

namespace directories {

// A change of a tariff or a benefit returns, from its own statement, the accounts of the
// subscribers whose charges follow the new value (DirectoryDescription::changeTouchesSubscribers):
// they are noted on the session as changed subscribers, delivered with the change's commit (at
// once for a statement that committed by itself). Nobody has the value: nothing is noted.
void noteTouchedSubscribers(db::Session& session, const db::Result& returned);

} // namespace directories
