// Out-of-line destructor: anchors the interface's type information in VelborData.
#include "IAppServer.h"

IAppServer::~IAppServer() = default;
