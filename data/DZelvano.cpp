#include "DZelvano.h"

#include "TestPoint.h"

TDtmZelvano *DtmZelvano = nullptr;

TDtmZelvano::TDtmZelvano(QObject *parent) : TDataModule(parent)
{
    setObjectName(QStringLiteral("DtmZelvano"));
    TestPoint("TDtmZelvano.Create");
    OnCreate = [this](QObject *Sender) { DataModuleCreate(Sender); };
}

TDtmZelvano::~TDtmZelvano() = default;

void TDtmZelvano::DataModuleCreate(QObject *)
{
    TestPoint("TDtmZelvano.DataModuleCreate");
}
