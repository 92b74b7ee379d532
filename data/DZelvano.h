#pragma once

// TDtmZelvano, the request data module: the remote data sets of the module
// and their handlers. Created first at load, freed last at unload.

#include "TComponent.h"

class TDtmZelvano : public TDataModule
{
    Q_OBJECT
public:
    explicit TDtmZelvano(QObject *parent = nullptr);
    ~TDtmZelvano() override;

    // Creation handler.
    void DataModuleCreate(QObject *Sender);
};

// The module's data module; null until created and after it is freed.
extern TDtmZelvano *DtmZelvano;
