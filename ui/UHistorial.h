#pragma once

// TFrmHistorial, the history of a request: a window of the approval form,
// read only, that lists the workflow rows of the current request (date,
// responsible, state, reason, user), newest first.
//
// It is not modal: the approver keeps it open beside the form while browsing
// and deciding, and it follows the current request, reading the history again
// when another request becomes current and when the form tells it a decision
// was recorded. Hidden, it reads nothing.

#include "TComponent.h"

class QLabel;
class QPushButton;
class TDataSource;
class TDtmZelvano;
class TVelborDBgrid;

class TFrmHistorial : public TForm
{
    Q_OBJECT
public:
    // Follows the request data set of dataModule; owned by parent.
    TFrmHistorial(TDtmZelvano &dataModule, QWidget *parent);
    ~TFrmHistorial() override;

    // Shows the window in front with the current request's history, read now.
    void ShowHistory();
    // Reads the history again while the window shows.
    void Refresh();

    QLabel *LblCaso = nullptr;
    TVelborDBgrid *DBGHistorial = nullptr;
    QPushButton *BitBtnCerrar = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int currentCase() const;
    void follow();
    void open();

    TDtmZelvano &m_dataModule;
    TDataSource *m_history;
    TDataSource *m_request;
    // The case whose history shows; -1: none.
    int m_caseNumber = -1;
};
