#include "TServerTransaction.h"

#include "IAppServer.h"

#include <QString>
#include <QVariantList>

TServerTransaction::TServerTransaction(IAppServer &server) : m_server(server)
{
    call("IniciarTransaccion");
}

TServerTransaction::~TServerTransaction()
{
    if (!m_open)
        return;
    try {
        call("CancelarTransaccion");
    } catch (...) {
        // Nothing to add to the failure that brought us here.
    }
}

void TServerTransaction::commit()
{
    // A failed confirmation leaves the guard open: the destructor then
    // cancels whatever the server may still hold.
    call("ConfirmarTransaccion");
    m_open = false;
}

void TServerTransaction::call(const char *method)
{
    QVariantList none;
    m_server.Invoke(QString::fromLatin1(method), none);
}
