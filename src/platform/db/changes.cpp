#include "platform/db/changes.h"

namespace db {

void Changes::add(Topic& t, qint64 key) {
    if (!t.seen.contains(key)) {
        t.seen.insert(key);
        t.keys.append(key);
    }
}

void Changes::note(const QString& topic) {
    this->topic(topic).all = true;
}

void Changes::note(const QString& topic, qint64 key) {
    add(this->topic(topic), key);
}

void Changes::note(const QString& topic, const QList<qint64>& keys) {
    if (keys.isEmpty())
        return;
    Topic& t = this->topic(topic);
    for (qint64 key : keys)
        add(t, key);
}

void Changes::merge(const Changes& other) {
    for (auto it = other.m_topics.constBegin(); it != other.m_topics.constEnd(); ++it) {
        if (it->all)
            note(it.key());
        note(it.key(), it->keys);
    }
}

bool Changes::touchesAll(const QString& topic) const {
    const auto it = m_topics.constFind(topic);
    return it != m_topics.constEnd() && it->all;
}

QList<qint64> Changes::keys(const QString& topic) const {
    return m_topics.value(topic).keys;
}

} // namespace db
