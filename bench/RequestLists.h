#pragma once

// The request list, shown in four ways from the same database, for the
// request bench:
//   module      the data module's request data set, opened as the approval
//               form opens it, with its calculated fields;
//   packets     the form's base query (which computes the same derived values
//               on the server) in a remote data set with the same packet size;
//   floor       the base query straight through the database's C library
//               (sqlite3, or libpq with a server-side cursor);
//   model       Qt's QSqlQueryModel on the base query.
// Each shows a screen of kScreenRows rows, every column's display text.

#include "BenchDatabase.h"

#include <QString>
#include <memory>
#include <optional>

constexpr int kScreenRows = 25;

enum class TListKind { Module, Packets, Floor, QueryModel };

inline constexpr TListKind kListKinds[] = {TListKind::Module, TListKind::Packets, TListKind::Floor,
                                           TListKind::QueryModel};

// As the bench's arguments name it: "module", "packets", "floor", "model".
QString listName(TListKind kind);
std::optional<TListKind> listNamed(const QString &name);
// As the tables show it.
QString listTitle(TListKind kind, const TBenchDatabase &database);

class TRequestList
{
public:
    virtual ~TRequestList();

    // Opens the list and reads its first screen.
    virtual void showFirstScreen() = 0;
    // Reads the screen after the first one.
    virtual void scrollOneScreen() = 0;
    // Goes to the last row and reads the screen that ends with it; returns
    // the number of rows the list holds.
    virtual int showLastScreen() = 0;
    // Closes the list; showFirstScreen opens it again.
    virtual void close() = 0;
};

// What the lists other than the module's read: the approval form's base
// query restricted to the company, as the form restricts its own, and the
// request data set's packet size.
struct TListSource
{
    QString baseQuery;
    int packetRecords = 0;
};

// Points the host's connection globals at database, for the forms created
// after it.
void pointHostAt(const TBenchDatabase &database);
// Creates the approval form on database for a moment and reads its source.
TListSource readListSource(const TBenchDatabase &database);

// The application object exists; pointHostAt(database) has been called.
std::unique_ptr<TRequestList> makeRequestList(TListKind kind, const TBenchDatabase &database,
                                              const TListSource &source);
