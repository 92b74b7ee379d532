#include "Dialogs.h"
#include "TApplication.h"
#include "TComponent.h"

#include <QMessageBox>

namespace {

TDialogResponder &responder()
{
    static TDialogResponder current;
    return current;
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int MessageDlg(const QString &text, TMsgDlgType type, unsigned buttons)
{
    if (responder())
        return responder()({type, text, buttons});

    QMessageBox box(iconOf(type), HasApplication() ? Application().Title : QString(), text);
    struct { unsigned flag; QMessageBox::StandardButton button; int result; } const map[] = {
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
    };
    for (const auto &m : map)
        if (buttons & m.flag)
            box.addButton(m.button);
    const auto chosen = QMessageBox::StandardButton(box.exec());
    for (const auto &m : map)
        if (chosen == m.button)
            return m.result;
    return mrCancel;
}

void ShowMessage(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
}

void SetDialogResponder(TDialogResponder r)
{
    responder() = std::move(r);
}
