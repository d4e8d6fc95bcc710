// What a unit of work changed, noted on the session and delivered once it is committed.
#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace db {

// Topics ("subscribers") with the keys (accounts) of the rows a unit of work touched. A topic
// noted without a key stands for all of its rows. Keys are kept once each, in the order they
// were first noted.
class Changes {
public:
    // The topic as a whole.
    void note(const QString& topic);
    void note(const QString& topic, qint64 key);
    // No keys: nothing is noted.
    void note(const QString& topic, const QList<qint64>& keys);
    // Adds what another unit (a savepoint released into this one) noted.
    void merge(const Changes& other);

    bool isEmpty() const { return m_topics.isEmpty(); }
    QStringList topics() const { return m_topics.keys(); }
    bool touches(const QString& topic) const { return m_topics.contains(topic); }
    // The topic was noted without a key somewhere: every row of it may have changed.
    bool touchesAll(const QString& topic) const;
    // The keys noted for the topic (empty for a topic not noted, or noted without keys only).
    QList<qint64> keys(const QString& topic) const;

private:
    struct Topic {
        bool all = false;
        QList<qint64> keys;
        QSet<qint64> seen; // the keys again, to keep each once
    };
    static void add(Topic& t, qint64 key);
    Topic& topic(const QString& name) { return m_topics[name]; }
    QMap<QString, Topic> m_topics;
};

} // namespace db
