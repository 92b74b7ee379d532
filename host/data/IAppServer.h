#pragma once

// The dispatch interface of an application server, as the data-access layer
// reaches it through SDCOMConnection. It carries what a remote data set and a
// late-bound method call need, and nothing about how the server stores data.
//
// Providers are named (DtsPNmTeret, ...). Each provider keeps, per server
// instance, at most one open cursor: AS_GetRecords with a reset runs the query
// again and the following calls continue where the last packet ended, the way
// the host's remote data sets fetch in packets.

#include "TPacketRows.h"
#include "VelborAppServerExport.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A parameter as it travels with a query: its name without the colon, the
// type the client gave it and its value (a null QVariant of that type for null).
struct TParamValue
{
    QString name;
    QMetaType::Type type = QMetaType::QString;
    QVariant value;
};
using TParamList = QList<TParamValue>;

struct TProviderColumn
{
    QString name;                               // as the database reports it
    QMetaType::Type type = QMetaType::QString;  // QString, Int, Short, Double, QDateTime, QByteArray
    int size = 0;                               // characters for texts, 0 when unknown
    bool fixed = false;                         // a blank-padded CHAR column (fixed string)
};

struct TDataPacket
{
    QList<TProviderColumn> columns;
    TPacketRows rows;                // values in column order; naive QDateTime (Qt::UTC) for date-times
    bool eof = true;                 // no rows left after these
};

// One row to store: it is found by its key values and by the original values
// of the fields it changes; when no row matches nothing is written and the
// server raises EDatabaseError.
struct TRowUpdate
{
    QString table;
    QList<QPair<QString, QVariant>> key;        // primary-key columns and their values
    QList<QPair<QString, QVariant>> original;   // changed columns, values as read
    QList<QPair<QString, QVariant>> changed;    // changed columns, new values
};

class VELBORAPPSERVER_EXPORT IAppServer
{
public:
    virtual ~IAppServer();

    // The company of the calls that follow: what a provider reads of a
    // per-company table without the client naming the company is that
    // company's. The client's connection sends it before every call, since
    // the host may change its current company at any time.
    virtual void AS_SetCompany(int company) = 0;

    // The names of the providers the server offers: a client that can read
    // through a newer provider asks before it does, and reads through an
    // older one from a server that does not offer it.
    virtual QStringList AS_GetProviderNames() = 0;

    // count < 0 fetches every remaining row. With reset the provider runs its
    // query again: its own text, or commandText when the provider accepts the
    // client's text (an empty commandText keeps the provider's own). A reset
    // with count 0 runs nothing: the provider lets go of its open result (the
    // client closed its data set) and returns no rows.
    virtual TDataPacket AS_GetRecords(const QString &provider, int count, bool reset,
                                      const QString &commandText, const TParamList &params) = 0;

    // Stores one changed row through the provider. Throws EDatabaseError.
    virtual void AS_ApplyUpdate(const QString &provider, const TRowUpdate &update) = 0;

    // A method of the server called by name, with positional arguments passed
    // by reference (the server may write them). Throws EDatabaseError for an
    // unknown method.
    virtual QVariant Invoke(const QString &method, QVariantList &args) = 0;
};
