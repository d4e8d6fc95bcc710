// What a unit of work changed, noted on the session and delivered once it is committed.
#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace db {

// What a change is about: each topic is one kind of row the windows share and show.
enum class Topic {
    // A write nobody else shows (a bank file's record, an operator's login): nothing is noted.
    None,
    Subscribers, // korvel.abonenti, keyed by account (id_abonenta)
    Entrances,   // korvel.podezd and what its list shows of them, keyed by id_podezd
    Directories, // cities, streets, firms, tariffs, benefits, equipment types
    Requisites,  // korvel.dann, keyed by id
};

// Every topic but None, in their order: for whatever goes through them all.
inline constexpr Topic kTopics[] = {Topic::Subscribers, Topic::Entrances, Topic::Directories,
                                    Topic::Requisites};

// The topic's name in logs and messages ("subscribers").
QString topicName(Topic topic);

// Topics with the keys of the rows a unit of work touched. A topic noted without a key stands
// for all of its rows. Keys are kept once each, in the order they were first noted. Notes of
// Topic::None are dropped.
class Changes {
public:
    // The topic as a whole.
    void note(Topic topic);
    void note(Topic topic, qint64 key);
    // No keys: nothing is noted.
    void note(Topic topic, const QList<qint64>& keys);
    // Adds what another unit (a savepoint released into this one) noted.
    void merge(const Changes& other);

    bool isEmpty() const { return m_topics.isEmpty(); }
    QList<Topic> topics() const { return m_topics.keys(); }
    bool touches(Topic topic) const { return m_topics.contains(topic); }
    // The topic was noted without a key somewhere: every row of it may have changed.
    bool touchesAll(Topic topic) const;
    // The keys noted for the topic (empty for a topic not noted, or noted without keys only).
    QList<qint64> keys(Topic topic) const;

private:
    struct Noted {
        bool all = false;
        QList<qint64> keys;
        QSet<qint64> seen; // the keys again, to keep each once
    };
    static void add(Noted& t, qint64 key);
    QMap<Topic, Noted> m_topics;
};

} // namespace db
