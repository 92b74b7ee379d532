// Out-of-line destructor: anchors the interface's type information in VelborAppServer.
#include "IAppServer.h"

IAppServer::~IAppServer() = default;
