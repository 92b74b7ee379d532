/*
 * Answers dialog requests with a modal result. An installed responder decides first; without one,
 * a QMessageBox is built from the request, run, and its button mapped back through the same table
 * that chose which buttons to offer. ShowMessage takes this path too, so a responder also sees
 * plain messages.
 */
#include "Dialogs.h"
#include "TApplication.h"
#include "TComponent.h"

#include <QMessageBox>

namespace {

TDialogResponder &responder()
{
    // Built on the first call, not when the library loads, so no caller can meet it unconstructed.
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

struct TButtonResult
{
    unsigned flag;
    QMessageBox::StandardButton button;
    int result;
};

constexpr TButtonResult kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
};

} // namespace

std::unique_ptr<QMessageBox> CreateMessageBox(const TDialogRequest &request)
{
    // HasApplication is asked first because Application() throws when there is none; the box then
    // has an empty title.
    auto box = std::make_unique<QMessageBox>(iconOf(request.type), HasApplication() ? Application().Title : QString(),
                                             request.text);
    for (const TButtonResult &b : kButtons)
        if (request.buttons & b.flag)
            box->addButton(b.button);
    return box;
}

int MessageDlg(const QString &text, TMsgDlgType type, unsigned buttons)
{
    const TDialogRequest request{type, text, buttons};
    // An empty std::function tests false, which is how an empty responder brings the box back.
    if (responder())
        return responder()(request);

    const std::unique_ptr<QMessageBox> box = CreateMessageBox(request);
    const auto chosen = QMessageBox::StandardButton(box->exec());
    for (const TButtonResult &b : kButtons)
        if (chosen == b.button)
            return b.result;
    // A result outside the table counts as cancelling.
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
