#pragma once

// The service's record of the requests it received, one JSON object per line
// on standard error (the journal, under systemd) and, when a file is given,
// appended to it, so tests and operators can see which Peticion values
// arrived. The password never is written: only whether one came.
//
// It stays small whatever callers send: every text is cut to MaxText
// characters, and of a run of refusals (answers 4xx) from one address, which
// its next other answer ends, only the first RefusalsLogged within a
// RefusalWindow are written one by one; the rest are counted and written as
// one line ({"Direccion":..., "RechazosOmitidos": n, "Desde":..., "Hasta":...})
// when the window has passed (at the next entry), when the run ends or when
// the log is closed. The file is opened for each line, so a rotation that
// moves it away needs no signal.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <string>

class TRequestLog
{
public:
    static constexpr qsizetype MaxText = 256;
    static constexpr int RefusalsLogged = 10;
    static constexpr std::chrono::seconds RefusalWindow{60};

    explicit TRequestLog(QString path, std::size_t maxAddresses = 4096);
    ~TRequestLog();

    // entry's "Direccion" and "Estado" decide whether it is a refusal of that address.
    void Write(const QJsonObject &entry);

private:
    struct Refusals
    {
        QDateTime since;
        int count = 0;
    };

    void Append(const QJsonObject &entry);
    void SummariseBefore(const QDateTime &now, bool all);
    void Summarise(const std::string &address, const Refusals &refusals, const QDateTime &until);

    QString m_path;
    std::size_t m_maxAddresses;
    std::map<std::string, Refusals> m_refusals;
    std::mutex m_mutex;
};
