/*
 * Records, per topic, either "all rows" or distinct keys in the order first noted. merge() folds a
 * released savepoint's notes into the enclosing unit's notes.
 */
#include "platform/db/changes.h"

namespace db {

QString topicName(Topic topic) {
    switch (topic) {
    case Topic::None:
        return QStringLiteral("none");
    case Topic::Subscribers:
        return QStringLiteral("subscribers");
    case Topic::Entrances:
        return QStringLiteral("entrances");
    case Topic::Directories:
        return QStringLiteral("directories");
    case Topic::Requisites:
        return QStringLiteral("requisites");
    }
    // Reached only for a value outside the enumerators: it gets an empty name.
    return QString();
}

// seen makes the duplicate check cheap while keys keeps the order. Noting 5, 3, 5 leaves [5, 3].
void Changes::add(Noted& t, qint64 key) {
    if (!t.seen.contains(key)) {
        t.seen.insert(key);
        t.keys.append(key);
    }
}

void Changes::note(Topic topic) {
    if (topic != Topic::None)
        m_topics[topic].all = true;
}

void Changes::note(Topic topic, qint64 key) {
    if (topic != Topic::None)
        add(m_topics[topic], key);
}

void Changes::note(Topic topic, const QList<qint64>& keys) {
    if (keys.isEmpty() || topic == Topic::None)
        return;
    Noted& t = m_topics[topic];
    for (qint64 key : keys)
        add(t, key);
}

void Changes::merge(const Changes& other) {
    for (auto it = other.m_topics.constBegin(); it != other.m_topics.constEnd(); ++it) {
        // The "all" flag and the keys are carried separately. The key call does nothing for a
        // topic noted only as a whole, because its key list is empty.
        if (it->all)
            note(it.key());
        note(it.key(), it->keys);
    }
}

bool Changes::touchesAll(Topic topic) const {
    const auto it = m_topics.constFind(topic);
    return it != m_topics.constEnd() && it->all;
}

QList<qint64> Changes::keys(Topic topic) const {
    // A topic never noted gives the default Noted, so an empty list.
    return m_topics.value(topic).keys;
}

} // namespace db
