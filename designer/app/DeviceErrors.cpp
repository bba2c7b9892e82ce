/*
 * Turns engine values and replies into the sentences shown to a user. Answered and the text form
 * of Failed only join strings; the PNewValue form of TextOf does the unpacking, and OfReply and
 * the value form of Failed go through it to get the error's own words.
 */
#include "designer/app/DeviceErrors.h"

#include "designer/app/Commands.h"
#include "designer/core/Globals_lib.h"
#include "engine/host/RI20Classes.h"
#include "engine/value/Error.h"
#include "engine/value/Register.h"

namespace DeviceErrors {

QString TextOf(qv2core::PNewValue const& value)
{
    if (value.Type() != qv2core::V_ERROR)
        return Commands::TextOf(value);
    qv2core::Register const& held = value.Indirect(true);
    // The kind is tested before data.exec is read, since the register may hold something else
    // there. An exec object that is no Error gives null and falls back to Commands::TextOf.
    auto const* error = held.kind() == qv2core::K_EXEC ? dynamic_cast<qv2core::Error const*>(held.data.exec) : nullptr;
    if (!error)
        return Commands::TextOf(value);
    if (!error->description.empty())
        return QString::fromStdString(error->description);
    // An error with number 2 and no description reads "error 2".
    return QStringLiteral("error %1").arg(error->number);
}

QString TextOf(qv2core::RI20::Value* value)
{
    return value ? TextOf(value->value()) : QString();
}

QString Answered(QString const& device, QString const& command, QString const& text)
{
    return QStringLiteral("Device ") + device + QStringLiteral(" answered ") + command
           + QStringLiteral(" with an error:") + Globals_lib::cr + text;
}

QString OfReply(qv2core::RI20::Message& reply)
{
    qv2core::PNewValue& members = reply.value();
    return Answered(QString::fromStdString(reply.CombinedSender()), Commands::TextOf(Commands::EntryAt(members, {"cmd"})),
                    TextOf(Commands::EntryAt(members, {"result"})));
}

QString Failed(QString const& what, QString const& device, QString const& text)
{
    return what + QStringLiteral(" failed on device ") + device + QLatin1Char(':') + Globals_lib::cr + text;
}

QString Failed(QString const& what, QString const& device, qv2core::PNewValue const& error)
{
    return Failed(what, device, TextOf(error));
}

} // namespace DeviceErrors
