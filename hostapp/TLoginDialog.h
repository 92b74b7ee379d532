#pragma once

// The demo host's own login: the user's code (which becomes gStCodiUsua) and
// the company (which becomes the application object's tag).

#include <QDialog>

class QLineEdit;
class QSpinBox;

class TLoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginDialog(QWidget *parent = nullptr);

    QString UserCode() const;
    int Company() const;

private:
    QLineEdit *m_user = nullptr;
    QSpinBox *m_company = nullptr;
};
