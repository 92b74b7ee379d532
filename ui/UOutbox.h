#pragma once

// What the approver reads about the notices that could not be sent: the
// company's pending notices and what a resend did with each, as the approval
// form shows them in one message box. After a heading, one line per notice,
// "Caso <number>: ...", its texts on that one line; a resend's line ends
// "enviado." or "sigue pendiente. " and the reason.

#include <QList>
#include <QString>

struct TPendingNotice;
struct TResendOutcome;

QString PendingNoticesText(const QList<TPendingNotice> &notices);
QString ResendText(const QList<TResendOutcome> &outcomes);
