#pragma once

// The class library's modal message dialogs. A scripted run or a test installs
// a responder that sees each dialog and answers it in place of the user.

#include "VelborCoreExport.h"

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
};

struct TDialogRequest
{
    TMsgDlgType type;
    QString text;
    unsigned buttons;   // TMsgDlgBtn flags; ShowMessage offers mbOK alone
};

// Returns the modal result the user chose (mrYes, mrNo, mrOk, mrCancel).
using TDialogResponder = std::function<int(const TDialogRequest &request)>;

VELBORCORE_EXPORT int MessageDlg(const QString &text, TMsgDlgType type, unsigned buttons);
// The box that MessageDlg shows the user for a request, not yet shown: its
// buttons read as the application's translations have them.
VELBORCORE_EXPORT std::unique_ptr<QMessageBox> CreateMessageBox(const TDialogRequest &request);
VELBORCORE_EXPORT void ShowMessage(const QString &text);

// Replaces the user for every later dialog; an empty responder restores the user.
VELBORCORE_EXPORT void SetDialogResponder(TDialogResponder responder);
