// The recording application server of the statement tests.

#include "TRecordingServer.h"

#include "ParamMarkers.h"

namespace {

// A QVariant without a type has no type name, so it is spelled "invalid". A null value that has a
// type still gives that type's name.
QString typeName(const QVariant &value)
{
    return value.metaType().isValid() ? QString::fromLatin1(value.metaType().name()) : QStringLiteral("invalid");
}

// Names the type declared on a parameter, whatever value the parameter holds.
QString typeName(QMetaType::Type type)
{
    return QString::fromLatin1(QMetaType(type).name());
}

} // namespace

// Empty parts are left out: a call to P with text T, one parameter "A int" and count -1 reads:
// GetRecords P "T" [A int] packet -1.
QString TRecordedCall::describe() const
{
    QString text = operation + u' ' + name;
    if (!this->text.isEmpty())
        text += QStringLiteral(" \"%1\"").arg(this->text);
    if (!params.isEmpty())
        text += QStringLiteral(" [%1]").arg(params.join(QStringLiteral(", ")));
    if (operation == QLatin1String("GetRecords"))
        text += QStringLiteral(" packet %1").arg(packet);
    return text;
}

QStringList TRecordingServer::AS_GetProviderNames()
{
    m_calls.append({QStringLiteral("GetProviderNames"), {}, {}, {}, 0});
    return TZelvanoServer::AS_GetProviderNames();
}

TDataPacket TRecordingServer::AS_GetRecords(const QString &provider, int count, bool reset,
                                            const QString &commandText, const TParamList &params)
{
    TRecordedCall call{QStringLiteral("GetRecords"), provider, commandText, {}, count};
    for (const TParamValue &p : params)
        call.params.append(p.name + u' ' + typeName(p.type));
    // Recorded before the call is passed on, so a call that throws is in the list too.
    m_calls.append(call);
    return TZelvanoServer::AS_GetRecords(provider, count, reset, commandText, params);
}

void TRecordingServer::AS_ApplyUpdate(const QString &provider, const TRowUpdate &update)
{
    TRecordedCall call{QStringLiteral("ApplyUpdate"), provider, update.table, {}, 0};
    for (const auto &[column, value] : update.changed)
        call.params.append(column + u' ' + typeName(value));
    m_calls.append(call);
    TZelvanoServer::AS_ApplyUpdate(provider, update);
}

QVariant TRecordingServer::Invoke(const QString &method, QVariantList &args)
{
    TRecordedCall call{QStringLiteral("Invoke"), method, {}, {}, 0};
    // value(0) gives an empty list when there are no arguments, so such a call is recorded without
    // parameters.
    const QVariantList array = args.value(0).toList();
    if (method == QLatin1String("EjecutarSQL")) {
        call.text = array.value(0).toString();
        const QList<TParamMarker> markers = ScanParamMarkers(call.text);
        // Runs to the longer of values and markers, so a mismatch shows in the record. With
        // markers A and B and the array [sql, 5], the bound is max(2, 3) = 3 and the result is "A
        // int", "B missing"; a value beyond the last marker is named "?".
        for (qsizetype i = 1; i < qMax(array.size(), markers.size() + 1); ++i)
            call.params.append((i <= markers.size() ? markers.at(i - 1).name : QStringLiteral("?")) + u' '
                               + (i < array.size() ? typeName(array.at(i)) : QStringLiteral("missing")));
    } else {
        for (const QVariant &element : array)
            call.params.append(element.toString() + u' ' + typeName(element));
    }
    m_calls.append(call);
    // The caller's own args go on by reference, so what the server writes into them reaches the
    // caller.
    return TZelvanoServer::Invoke(method, args);
}
