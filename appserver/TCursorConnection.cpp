#include "TCursorConnection.h"

#include "Exception.h"
#include "TDbConnection.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// Declarations kept prepared per connection: a list's text changes with the
// approver's filter, and the server holds each one until it is let go of.
constexpr std::size_t kDeclarationsKept = 16;

const QString kSavepoint = QStringLiteral("zelvano_cursor_step");

// A cursor is read a packet at a time, and most lists no further than their
// first screens: planned for a tenth of its rows (the server's default), a
// list of a hundred thousand requests joined its lookups by hashing every
// row of their tables before the first packet (45 ms, against 2 ms when
// planned for its first rows).
const QString kFastStart = QStringLiteral("SET LOCAL cursor_tuple_fraction = 0.001");

// A list's lookups are joined to it by their keys, in the order written:
// searching every order of the seven tables took the server 4 ms at every
// declaration, four fifths of the first screen's time on PostgreSQL.
const QString kJoinsAsWritten = QStringLiteral("SET LOCAL join_collapse_limit = 1");

} // namespace

TCursorConnection::TCursorConnection(const TDatabaseLocation &location)
    : m_connection(std::make_unique<TDbConnection>(location))
{
}

TCursorConnection::~TCursorConnection() = default;

bool TCursorConnection::lost()
{
    return m_connection->lost();
}

std::size_t TCursorConnection::openCursors() const
{
    return std::size_t(std::count_if(m_declarations.cbegin(), m_declarations.cend(),
                                     [](const TDeclaration &d) { return d.open; }));
}

TCursorConnection::TDeclaration &TCursorConnection::declarationFor(const QString &select)
{
    auto kept = std::find_if(m_declarations.begin(), m_declarations.end(),
                             [&select](const TDeclaration &d) { return !d.open && d.select == select; });
    if (kept != m_declarations.end()) {
        // The most recently used goes last, the next to be let go of first.
        std::rotate(kept, kept + 1, m_declarations.end());
        return m_declarations.back();
    }
    if (m_declarations.size() >= kDeclarationsKept) {
        auto unused = std::find_if(m_declarations.begin(), m_declarations.end(),
                                   [](const TDeclaration &d) { return !d.open; });
        if (unused != m_declarations.end()) {
            m_connection->driver().forgetPrepared(m_connection->db(), unused->name);
            m_declarations.erase(unused);
        }
    }
    m_declarations.push_back(TDeclaration{select, QStringLiteral("zelvano_cursor_%1").arg(++m_named), false});
    return m_declarations.back();
}

void TCursorConnection::run(std::vector<TDbDriver::TStep> steps, bool othersOpen, QSqlQuery &batch)
{
    const TDbDriver &driver = m_connection->driver();
    QSqlDatabase &db = m_connection->db();
    if (!othersOpen) {
        driver.runTogether(db, steps, steps.size() - 1, batch);
        return;
    }
    steps.insert(steps.begin(), TDbDriver::TStep{QStringLiteral("SAVEPOINT ") + kSavepoint, {}, {}});
    steps.push_back(TDbDriver::TStep{QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint, {}, {}});
    try {
        driver.runTogether(db, steps, steps.size() - 2, batch);
    } catch (const EDatabaseError &) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint))
            throw EDatabaseError(TDbDriver::errorText(q.lastError()));
        throw;
    }
}

QString TCursorConnection::declare(const QString &select, const QVariantList &values, int count, QSqlQuery &batch)
{
    TDeclaration &declaration = declarationFor(select);
    const QString name = declaration.name;
    std::vector<TDbDriver::TStep> steps;
    const bool first = openCursors() == 0;
    if (first) {
        steps.push_back(TDbDriver::TStep{QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY"), {}, {}});
        steps.push_back(TDbDriver::TStep{kFastStart, {}, {}});
        steps.push_back(TDbDriver::TStep{kJoinsAsWritten, {}, {}});
    }
    steps.push_back(TDbDriver::TStep{QStringLiteral("DECLARE ") + name + QStringLiteral(" NO SCROLL CURSOR FOR ")
                                         + select,
                                     values, name});
    steps.push_back(TDbDriver::TStep{QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(name), {}, {}});
    try {
        run(std::move(steps), !first, batch);
    } catch (const EDatabaseError &) {
        // The transaction the first cursor began failed with it; COMMIT ends
        // it (as a rollback).
        if (first)
            m_connection->driver().send(m_connection->db(), QStringLiteral("COMMIT"));
        throw;
    }
    declaration.open = true;
    return name;
}

void TCursorConnection::fetch(const QString &name, int count, QSqlQuery &batch)
{
    const QString statement = count < 0 ? QStringLiteral("FETCH ALL FROM ") + name
                                        : QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(name);
    run({TDbDriver::TStep{statement, {}, {}}}, openCursors() > 1, batch);
}

void TCursorConnection::close(const QString &name)
{
    for (TDeclaration &d : m_declarations)
        d.open = d.open && d.name != name;
    // Ending the transaction closes every cursor in it.
    m_connection->driver().send(m_connection->db(), openCursors() == 0 ? QStringLiteral("COMMIT")
                                                                       : QStringLiteral("CLOSE ") + name);
}
