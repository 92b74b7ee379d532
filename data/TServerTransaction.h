#pragma once

// A database transaction of the application server, held for the length of a
// scope: it begins when constructed ("IniciarTransaccion"), commit() confirms
// it ("ConfirmarTransaccion"), and a guard left without commit() cancels it
// ("CancelarTransaccion"), so the writes of a decision are stored together or
// not at all on every path out of it, exceptions included.

class IAppServer;

class TServerTransaction
{
public:
    // Throws what the server raises when the transaction cannot begin.
    explicit TServerTransaction(IAppServer &server);
    // Cancels an unconfirmed transaction; never throws (a failing cancel is
    // left to the server, which rolls back when its connection closes).
    ~TServerTransaction();
    TServerTransaction(const TServerTransaction &) = delete;
    TServerTransaction &operator=(const TServerTransaction &) = delete;

    // Throws what the server raises; the destructor then cancels.
    void commit();

private:
    void call(const char *method);

    IAppServer &m_server;
    bool m_open = true;
};
