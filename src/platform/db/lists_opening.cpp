// Lists opened on rows a worker reads.
#include "platform/db/lists_opening.h"

#include "platform/db/dataset.h"
#include "platform/db/session.h"

#include <QPointer>

namespace db {

struct ListsOpening::Read {
    struct Statement {
        QPointer<DataSet> set;
        QString sql;
        Params bindings;    // the link fields' values replaced by the master's first row's
        int master = -1;    // index of the master among the statements, -1 when not among them
        QStringList link;   // the link fields the statement takes (lower case)
        QString masterSort; // the master's sort, which picks its first row
    };
    QList<Statement> statements;
    QList<Result> rows; // the worker's
    std::optional<Error> error;
};

ListsOpening::ListsOpening(Session& session, const QList<DataSet*>& sets, Done done, QObject* parent)
    : QObject(parent), m_read(std::make_unique<Read>()), m_done(std::move(done)) {
    // What each statement is read with is settled here, on the thread that owns the data sets.
    try {
        for (DataSet* set : sets) {
            if (set->isOpen())
                continue;
            Read::Statement st;
            st.set = set;
            st.sql = set->selectSql();
            QVariantMap masterRow;
            if (DataSet* master = set->master(); master && master->currentRow() >= 0)
                for (const QString& f : set->linkFields())
                    masterRow.insert(f, master->value(master->currentRow(), f));
            st.bindings = set->bindingsWith(masterRow);
            for (const QString& f : set->linkFields())
                if (st.bindings.contains(f.toLower())) {
                    st.link << f.toLower();
                    // As open() does: the master's row, not a value the list kept from before.
                    st.bindings.insert(f.toLower(), masterRow.value(f));
                }
            for (int i = 0; i < m_read->statements.size(); ++i)
                if (m_read->statements[i].set == set->master()) {
                    st.master = i;
                    st.masterSort = set->master()->sortText();
                }
            m_read->statements << st;
        }
    } catch (const Error& e) {
        m_read->error = e;
        m_read->statements.clear();
    }
    Read* read = m_read.get();
    const Session* from = &session;
    m_worker = std::thread([this, read, from] {
        try {
            if (!read->statements.isEmpty()) {
                const std::unique_ptr<Session> connection = from->openReader();
                // One snapshot: a detail's rows are those of its master's rows.
                connection->exec(QStringLiteral("begin isolation level repeatable read, read only"));
                for (const Read::Statement& st : std::as_const(read->statements)) {
                    Params bindings = st.bindings;
                    if (st.master >= 0) {
                        const Result& master = read->rows[st.master];
                        const QVector<int> order = DataSet::sortedOrder(master, st.masterSort);
                        for (const QString& f : st.link) {
                            const int column = master.columnIndex(f);
                            bindings.insert(f, order.isEmpty() || column < 0
                                                   ? QVariant()
                                                   : master.value(order.first(), column));
                        }
                    }
                    read->rows << connection->read(st.sql, bindings);
                }
                connection->exec(QStringLiteral("commit"));
            }
        } catch (const Error& e) {
            read->error = e;
        }
        // The object outlives the worker (it waits for it when it goes), and a call queued to
        // an object that has gone is never made.
        QMetaObject::invokeMethod(this, &ListsOpening::onRead, Qt::QueuedConnection);
    });
}

ListsOpening::~ListsOpening() {
    if (m_worker.joinable())
        m_worker.join();
}

void ListsOpening::onRead() {
    m_worker.join();
    m_reading = false;
    std::optional<Error> failure = m_read->error;
    if (!failure) {
        QList<bool> openedHere;
        for (int i = 0; i < m_read->statements.size(); ++i) {
            const Read::Statement& st = m_read->statements[i];
            openedHere << false;
            if (!st.set || st.set->isOpen())
                continue;
            const bool masterAsRead = st.master < 0 || openedHere[st.master];
            if (masterAsRead && st.set->selectSql() == st.sql) {
                st.set->openOn(m_read->rows[i]);
                openedHere[i] = true;
                continue;
            }
            try {
                st.set->open();
            } catch (const Error& e) {
                if (!failure)
                    failure = e;
            }
        }
    }
    m_read.reset();
    if (m_done)
        m_done(failure);
}

} // namespace db
