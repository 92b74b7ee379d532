#include "TVSDBQbe.h"

TVSDBQbe::TVSDBQbe(QWidget *parent) : QWidget(parent) {}

TVSDBQbe::~TVSDBQbe() = default;

void TVSDBQbe::SetDataset(SClientDataSet *dataSet)
{
    m_dataSet = dataSet;
}
