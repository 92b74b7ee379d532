#pragma once

// TFrmResumen, what is waiting at a glance: a window of the approval form
// with the summary of the company's requests. It shows the number of
// requests by state; a bar chart (Qt Charts) of the pending requests by days
// waiting, one bar a range, stacked by withdrawal type, and beside it the
// same figures as a table, which a screen reader reads and the keyboard walks;
// and the oldest pending request, which Enter or a double-click selects in
// the form's list.
//
// Every figure is counted by the server (TDtmZelvano::readSummary) when the
// window opens, on demand (Actualizar, F5) and, while it shows, after a
// decision. Hidden, it reads nothing. It is not modal: the approver keeps it
// beside the form.

#include "TComponent.h"

#include "TRequestSummary.h"

class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;
class TDtmZelvano;

class TFrmResumen : public TForm
{
    Q_OBJECT
public:
    // Reads through dataModule; owned by parent.
    TFrmResumen(TDtmZelvano &dataModule, QWidget *parent);
    ~TFrmResumen() override;

    // Shows the window in front with the figures read now.
    void ShowSummary();
    // Reads the figures again while the window shows; a failure is told
    // once the caller's event is done, as the window's own refresh tells it.
    void Refresh();

    QLabel *LblFecha = nullptr;
    QTableWidget *GrdEstados = nullptr;
    QChartView *ChvEspera = nullptr;
    QTableWidget *GrdEspera = nullptr;
    QLabel *LblAntigua = nullptr;
    QTableWidget *GrdAntigua = nullptr;
    QPushButton *BitBtnActualizar = nullptr;
    QPushButton *BitBtnCerrar = nullptr;

signals:
    // The approver chose this case (the oldest pending one) to work on.
    void requestChosen(int caseNumber);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void read();
    void showStates();
    void showWaiting();
    void showOldest();
    QStringList types() const;

    TDtmZelvano &m_dataModule;
    TRequestSummary m_summary;
};
