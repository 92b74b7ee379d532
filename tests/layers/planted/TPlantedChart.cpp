// Planted in the data module's layer by check-includes.planted_qt: two Qt modules of the forms' layer.
#include "DZelvano.h"
#include <QChartView>
#include <QtPdf/QPdfDocument>
#include <QString>
