#include "QueryPlans.h"

#include "Exception.h"
#include "TConditionClause.h"
#include "TDbConnection.h"
#include "TProviderCatalog.h"
#include "TStatementAdapter.h"
#include "ZelvanoStatements.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <vector>

namespace {

// The tables whose rows are counted. One that is missing here is never large to the PostgreSQL
// check, whatever its size. The names are in upper case because the check compares them with
// upper-cased relation names.
const char *const kTables[] = {"NM_TERET", "WF_NHTAR", "BI_EMPLE", "NM_ENTID", "NM_MRETI", "GN_LOGFI", "GN_WEBSE",
                               "GN_USUAR", "NM_PLACA", "NM_PROAR", "GN_INFNO", "NM_VARIG", "NM_RETCE", "GN_CONSE",
                               "NM_AVPEN"};

// GenerarRMT's draw of the next number of a column, as the server words it.
TModuleStatement nextNumber(const QString &what, const QString &table, const QString &column)
{
    // The counter row is made or raised in one statement. With no row yet and a highest number of
    // 41 in the table, it stores and returns 42; the next draw meets the conflict and returns 43.
    // The MAX subquery belongs to the VALUES, so it is worked out on later draws too and its plan
    // matters each time. Table and column are put into the text as identifiers and also bound as
    // the counter's key.
    return {what,
            QStringLiteral("INSERT INTO GN_CONSE (COD_EMPR, NOM_TABL, NOM_COLU, VAL_ACTU)"
                           " VALUES (:EMPR, :TABL, :COLU, (SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE COD_EMPR = :EMPR))"
                           " ON CONFLICT (COD_EMPR, NOM_TABL, NOM_COLU) DO UPDATE SET VAL_ACTU = GN_CONSE.VAL_ACTU + 1"
                           " RETURNING VAL_ACTU").arg(column, table),
            {{QStringLiteral("EMPR"), 1}, {QStringLiteral("TABL"), table}, {QStringLiteral("COLU"), column}}};
}

// Takes the text from the catalog, so the plan is that of the statement the catalog holds now. The
// name must be one the catalog knows, since the entry found is read at once.
TModuleStatement provider(const char *name, const QString &what, QMap<QString, QVariant> values,
                          bool streamed = false)
{
    return {what, QString::fromUtf8(TProviderCatalog::find(QString::fromLatin1(name))->text), std::move(values),
            streamed};
}

// The legalisation days' lines as the scratch data set joins them.
QString legalDaysText()
{
    QString text;
    for (QLatin1StringView line : ZelvanoStatements::kLegalDaysLines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QByteArray parameterText(const QVariant &value)
{
    // Seventeen significant digits bring a double back unchanged, and this format writes
    // 1032456789.0 as 1032456789, with neither exponent nor decimals.
    if (value.metaType().id() == QMetaType::Double)
        return QByteArray::number(value.toDouble(), 'g', 17);
    return value.toString().toUtf8();
}

// The plan tree of PostgreSQL's EXPLAIN (FORMAT JSON), checked node by node.
class TPostgresPlanCheck
{
public:
    // The set is kept by reference and must outlive the checker.
    TPostgresPlanCheck(const QSet<QString> &large, bool streamed) : m_large(large), m_streamed(streamed) {}

    // Walks the tree from the top, writing one indented line per node. Driving holds for the root
    // and down the chain of first outer inputs, the part that runs once and feeds the rest. In a
    // nested loop over NM_TERET with an inner lookup of BI_EMPLE, the scan of NM_TERET is driving
    // and the lookup is not.
    void check(const QJsonObject &node, bool driving, int depth)
    {
        const QString type = node.value(QLatin1StringView("Node Type")).toString();
        const QString relation = node.value(QLatin1StringView("Relation Name")).toString().toUpper();
        const bool large = m_large.contains(relation);
        // A bitmap index scan names its index but no relation, so it is not taken for a table
        // scan; the heap scan above it is.
        const bool scan = type.endsWith(QLatin1StringView("Scan")) && !relation.isEmpty();
        // An index scan without a condition walks the whole index and counts as a full read. A
        // bitmap heap scan has its condition on the node below, so it is accepted by its type.
        const bool conditioned = node.contains(QLatin1StringView("Index Cond"))
            || (type == QLatin1StringView("Bitmap Heap Scan"));
        m_text += QString(depth * 2, u' ') + type + (relation.isEmpty() ? QString() : u' ' + relation)
            + (node.contains(QLatin1StringView("Index Name"))
                   ? QStringLiteral(" using ") + node.value(QLatin1StringView("Index Name")).toString() : QString())
            + (node.contains(QLatin1StringView("Index Cond"))
                   ? QStringLiteral(" (") + node.value(QLatin1StringView("Index Cond")).toString() + u')' : QString())
            + QStringLiteral("  rows=%1\n").arg(node.value(QLatin1StringView("Plan Rows")).toDouble());
        // A streamed list may scan its driving table, since the rows go out as they are read. The
        // same scan on an inner side, or in a statement that is not streamed, is a problem.
        if (scan && large && !conditioned) {
            if (!(m_streamed && driving))
                m_problems << QStringLiteral("%1 reads the whole of %2%3").arg(type, relation,
                    driving ? QString() : QStringLiteral(" for every row of the outer side"));
        }
        // Only streamed statements are held to this: the others are read to the end anyway, so a
        // sort delays nothing that is used earlier.
        if (m_streamed && blocking(type) && readsLarge(node))
            m_problems << QStringLiteral("%1 reads every row of a large table before the first one").arg(type);
        const QJsonArray children = node.value(QLatin1StringView("Plans")).toArray();
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QJsonObject child = children.at(i).toObject();
            // The outer side of a join, or the single input of a step,
            // drives; an init plan or subplan runs on its own.
            const bool outer = child.value(QLatin1StringView("Parent Relationship")).toString()
                == QLatin1StringView("Outer");
            check(child, driving && outer && i == 0, depth + 1);
        }
    }

    QString text() const { return m_text; }
    QStringList problems() const { return m_problems; }

private:
    // The node types treated as taking in their input before they give a row.
    static bool blocking(const QString &type)
    {
        return type == QLatin1StringView("Sort") || type == QLatin1StringView("Hash")
            || type == QLatin1StringView("Materialize") || type == QLatin1StringView("Incremental Sort")
            || type == QLatin1StringView("Aggregate") || type == QLatin1StringView("Gather Merge");
    }

    // Searches the whole subtree, the node itself included. An index condition makes no difference
    // here: a large table found anywhere below is enough.
    bool readsLarge(const QJsonObject &node) const
    {
        if (m_large.contains(node.value(QLatin1StringView("Relation Name")).toString().toUpper()))
            return true;
        for (const QJsonValue &child : node.value(QLatin1StringView("Plans")).toArray()) {
            if (readsLarge(child.toObject()))
                return true;
        }
        return false;
    }

    const QSet<QString> &m_large;
    bool m_streamed;
    QString m_text;
    QStringList m_problems;
};

} // namespace

struct QueryPlans::Private
{
    // The connection lives as long as the QueryPlans object, and both the row counts and the plans
    // go through it.
    explicit Private(const TDatabaseLocation &location) : connection(location) {}

    TStatementPlan explainSqlite(const QString &text, const QVariantList &values, bool streamed);
    TStatementPlan explainPostgres(const QString &text, const QVariantList &values, bool streamed);

    TDbConnection connection;
    // Filled by the constructor and read only by the PostgreSQL branch; the SQLite branch reports
    // scans whatever the table's size.
    QSet<QString> large;
};

QList<TModuleStatement> QueryPlans::moduleStatements()
{
    using namespace ZelvanoStatements;
    return {
        // As the master form sends it, restricted to the company.
        {QStringLiteral("request list"),
         TConditionClause::AppendCondition(kRequestQuery, QStringLiteral("A.COD_EMPR = :P_FRM_EMPR")),
         {{QStringLiteral("P_FRM_EMPR"), QVariant(qint16(1))}}, true},
        // The same list with its requests' lookups, as a server that offers
        // that provider runs it.
        {QStringLiteral("request list with its lookups"),
         TProviderCatalog::runText(*TProviderCatalog::find(QStringLiteral("DtsPNmTeretCalc")),
                                   TConditionClause::AppendCondition(kRequestQuery,
                                                                     QStringLiteral("A.COD_EMPR = :P_FRM_EMPR"))),
         {{QStringLiteral("P_FRM_EMPR"), QVariant(qint16(1))}, {QString::fromLatin1(kConnectionCompanyMarker), 1}},
         true},
        provider("DtsPBiEmple", QStringLiteral("applicant"),
                 {{QStringLiteral("P_COD_EMPR"), qint16(1)}, {QStringLiteral("P_COD_EMPL"), 1032456789.0}}),
        provider("DtsPNmEntid", QStringLiteral("fund entity"),
                 {{QStringLiteral("P_COD_EMPR"), qint16(1)}, {QStringLiteral("P_COD_ENTI"), qint16(10)}}),
        provider("DtsPNmMreti", QStringLiteral("withdrawal reason"),
                 {{QStringLiteral("P_COD_EMPR"), qint16(1)}, {QStringLiteral("P_COD_RETI"), QStringLiteral("VIV")}}),
        {QStringLiteral("registry entry"),
         kRegistryQuery,
         {{QStringLiteral("P_COD_EMPR"), 1}, {QStringLiteral("P_COD_EMPL"), 1032456789},
          {QStringLiteral("P_RMT_REGI"), 1001}, {QStringLiteral("P_COD_PROG"), kProgramCode.toString()}}},
        provider("DtsPWfNhtar", QStringLiteral("workflow task"),
                 {{QString::fromLatin1(kConnectionCompanyMarker), 1}, {QStringLiteral("P_CAS_CONT"), 1001}}),
        provider("DtsPGnWebse", QStringLiteral("web-service settings"), {{QStringLiteral("P_COD_EMPR"), qint16(1)}}),
        provider("DtsPGnUsuari", QStringLiteral("current user"), {{QStringLiteral("P_COD_USUA"), QStringLiteral("AGOMEZ")}}),
        nextNumber(QStringLiteral("consecutive number"), QStringLiteral("NM_RETCE"), QStringLiteral("NRO_CONS")),
        provider("DtsPNmPlaca", QStringLiteral("official"), {{QStringLiteral("COD_EMPR"), qint16(1)}}),
        provider("DtsPNmProar", QStringLiteral("approval record"),
                 {{QStringLiteral("COD_EMPR"), qint16(1)}, {QStringLiteral("COD_RESP"), 79845123.0}}),
        {QStringLiteral("legalisation days"),
         legalDaysText(),
         {{QStringLiteral("PCOD_EMPR"), 1}, {QStringLiteral("PCOD_RETI"), QStringLiteral("VIV")}}},
        // The decided request as the server stores it: found by its key and
        // the original values of what changed.
        {QStringLiteral("decided request"),
         QStringLiteral("UPDATE NM_TERET SET EST_SOLI = :NUEVO WHERE COD_EMPR = :EMPR AND CAS_CONT = :CASO"
                        " AND RMT_TIPO = :TIPO AND EST_SOLI = :ANTES"),
         {{QStringLiteral("NUEVO"), QStringLiteral("R")}, {QStringLiteral("EMPR"), 1}, {QStringLiteral("CASO"), 1001},
          {QStringLiteral("TIPO"), 700}, {QStringLiteral("ANTES"), QStringLiteral("P")}}},
        provider("DtsPGnInfno", QStringLiteral("notice template"),
                 {{QStringLiteral("P_COD_EMPR"), qint16(1)}, {QStringLiteral("P_COD_PROG"), kProgramCode.toString()},
                  {QStringLiteral("P_TIP_MAIL"), QStringLiteral("RZ")}}),
        {QStringLiteral("sender mailbox"),
         kMailboxQuery,
         {{QStringLiteral("P_COD_USUA"), QStringLiteral("AGOMEZ")}}},
        {QStringLiteral("sender name variable"),
         kMailNameQuery + QStringLiteral("1"), {}},
        {QStringLiteral("recipient address"),
         kAddressQuery,
         {{QStringLiteral("P_COD_EMPR"), qint16(1)}, {QStringLiteral("P_COD_EMPL"), 1032456789.0}}},
        // The outbox of the notices that could not be sent.
        nextNumber(QStringLiteral("outbox number"), QStringLiteral("NM_AVPEN"), QStringLiteral("NUM_AVIS")),
        {QStringLiteral("outbox taken"),
         kNoticeTake,
         {{QStringLiteral("P_TOK_RECL"), QStringLiteral("t")}, {QStringLiteral("P_USU_RECL"), QStringLiteral("AGOMEZ")},
          {QStringLiteral("P_FEC_RECL"), QStringLiteral("2024-05-12 09:30:00.000")}, {QStringLiteral("P_COD_EMPR"), 1},
          {QStringLiteral("P_FEC_VENC"), QStringLiteral("2024-05-12 09:20:00.000")}}},
        provider("DtsPNmAvpen", QStringLiteral("outbox notices taken"),
                 {{QString::fromLatin1(kConnectionCompanyMarker), 1}, {QStringLiteral("P_TOK_RECL"), QStringLiteral("t")}}),
        {QStringLiteral("outbox notice sent"),
         kNoticeSent,
         {{QStringLiteral("P_DIR_PARA"), QStringLiteral("a@b")}, {QStringLiteral("P_DIR_COPI"), QStringLiteral("")},
          {QStringLiteral("P_USU_ENVI"), QStringLiteral("AGOMEZ")},
          {QStringLiteral("P_FEC_ENVI"), QStringLiteral("2024-05-12 09:30:00.000")}, {QStringLiteral("P_COD_EMPR"), 1},
          {QStringLiteral("P_NUM_AVIS"), 1}}},
        {QStringLiteral("outbox notice failed again"),
         kNoticeFailed,
         {{QStringLiteral("P_ERR_ENVI"), QStringLiteral("x")}, {QStringLiteral("P_FEC_ERRO"), QStringLiteral("2024-05-12 09:30:00.000")},
          {QStringLiteral("P_COD_EMPR"), 1}, {QStringLiteral("P_NUM_AVIS"), 1}, {QStringLiteral("P_TOK_RECL"), QStringLiteral("t")}}},
        provider("DtsPNmAvpenPend", QStringLiteral("outbox pending"), {{QString::fromLatin1(kConnectionCompanyMarker), 1}}),
    };
}

QueryPlans::QueryPlans(const TDatabaseLocation &location) : d(std::make_unique<Private>(location))
{
    // A table that cannot be counted stops the construction, so that a missing table is not
    // mistaken for a small one. The counts are not taken again, so the data must be loaded before
    // this object is made.
    for (const char *table : kTables) {
        QSqlQuery q(d->connection.db());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)) || !q.next())
            throw EDatabaseError(q.lastError().text());
        if (q.value(0).toInt() >= kLargeTable)
            d->large.insert(QString::fromLatin1(table));
    }
}

QueryPlans::~QueryPlans() = default;

TStatementPlan QueryPlans::explain(const TModuleStatement &statement)
{
    const TDbDriver &driver = d->connection.driver();
    const TAdaptedStatement adapted = TStatementAdapter(driver).adapt(statement.text);
    QVariantList values;
    for (const QString &marker : adapted.markers) {
        // A marker without a value is an error in the statement list. Binding a null instead would
        // have the database plan a different question.
        if (!statement.values.contains(marker.toUpper()))
            throw EDatabaseError(QStringLiteral("%1: no value for %2").arg(statement.name, marker));
        // The values follow the order of the adapted markers, because both branches pass them by
        // position.
        values.append(driver.toDatabase(statement.values.value(marker.toUpper())));
    }
    return driver.kind() == TDbDriver::Postgres ? d->explainPostgres(adapted.text, values, statement.streamed)
                                                : d->explainSqlite(adapted.text, values, statement.streamed);
}

TStatementPlan QueryPlans::Private::explainSqlite(const QString &text, const QVariantList &values, bool streamed)
{
    QSqlQuery q(connection.db());
    // EXPLAIN QUERY PLAN describes the statement without running it, so the updates and inserts in
    // the list change nothing.
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + text))
        throw EDatabaseError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    TStatementPlan result;
    bool firstLoop = true;
    while (q.next()) {
        // The fourth column holds the readable description; the ones before it are node numbers.
        const QString detail = q.value(3).toString();
        result.plan += detail + u'\n';
        const bool loop = detail.startsWith(QLatin1StringView("SCAN ")) || detail.startsWith(QLatin1StringView("SEARCH "));
        // SQLite names every table of the module's statements in a loop of
        // its own; all but the outermost run once per row of the ones before.
        if (detail.startsWith(QLatin1StringView("SCAN ")) && !(streamed && firstLoop))
            result.problems << detail + (firstLoop ? QStringLiteral(": reads the whole table")
                                                   : QStringLiteral(": reads the whole table for every outer row"));
        // SQLite builds such an index anew for the query when no stored one fits, which costs a
        // full read of the table.
        if (detail.contains(QLatin1StringView("AUTOMATIC")))
            result.problems << detail + QStringLiteral(": builds an index over the whole table");
        // A temporary b-tree for ordering or grouping gathers the rows first, which matters only
        // when they are streamed.
        if (streamed && detail.contains(QLatin1StringView("TEMP B-TREE")))
            result.problems << detail + QStringLiteral(": sorts every row before the first one");
        // Cleared after the first SCAN or SEARCH line has been judged; other lines leave it alone.
        // For a streamed plan of SCAN A, SEARCH B, SCAN C, the scan of A passes and that of C is
        // reported as repeated for every outer row.
        firstLoop = firstLoop && !loop;
    }
    return result;
}

// Talks to libpq directly on Qt's connection. EXPLAIN without ANALYZE plans but does not execute,
// so the data stays as it is. A streamed statement is explained as a cursor because PostgreSQL
// then favours plans with a quick first row, which can differ from the plan of the plain query.
TStatementPlan QueryPlans::Private::explainPostgres(const QString &text, const QVariantList &values, bool streamed)
{
    const QVariant handle = connection.db().driver()->handle();
    // The variant holds the connection pointer itself, so constData gives a pointer to that
    // pointer. Qt still owns the connection, and it must not be closed here.
    PGconn *pg = *static_cast<PGconn *const *>(handle.constData());
    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    texts.reserve(values.size());
    for (const QVariant &value : values) {
        // The pointers lead into texts, which must stay until PQexecParams has returned. A null
        // pointer is sent as SQL NULL, while an empty string keeps a pointer and stays an empty
        // string.
        texts.push_back(value.isNull() ? QByteArray() : parameterText(value));
        pointers.push_back(value.isNull() ? nullptr : texts.back().constData());
    }
    // A list read a packet at a time runs as the server declares it.
    const QByteArray explain = (QStringLiteral("EXPLAIN (FORMAT JSON) ")
                                + (streamed ? QStringLiteral("DECLARE zelvano_plan NO SCROLL CURSOR FOR ") : QString())
                                + text).toUtf8();
    PQclear(PQexec(pg, "BEGIN"));
    PGresult *r = PQexecParams(pg, explain.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                               nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    // Copied before PQclear frees the result; on failure the same variable carries the server's
    // message.
    const QByteArray json = ok ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray(PQresultErrorMessage(r));
    PQclear(r);
    // Comes before the exception is thrown, since a failed statement leaves the transaction
    // aborted and the next one would be refused.
    PQclear(PQexec(pg, "ROLLBACK"));
    if (!ok)
        throw EDatabaseError(QString::fromUtf8(json));
    // The JSON is an array with one object per statement, and its Plan member is the root node.
    const QJsonObject root = QJsonDocument::fromJson(json).array().at(0).toObject();
    TPostgresPlanCheck check(large, streamed);
    check.check(root.value(QLatin1StringView("Plan")).toObject(), true, 0);
    return {check.text(), check.problems()};
}
