#include "designer/composer/ComposedMessage.h"

#include "engine/host/RI20Classes.h"

#include <array>
#include <utility>

namespace ComposedMessage {

QString Block(QString const& script)
{
    return QStringLiteral(":{") + script + QLatin1Char('}');
}

std::shared_ptr<RI20::Message> Build(ComposedTexts const& texts, Order order)
{
    using Entry = std::pair<char const*, QString>;
    std::array<Entry, 7> const sending = {{{":onSend", Block(texts.onSend)},
                                           {":onResponse", Block(texts.onResponse)},
                                           {":onReceive", Block(texts.onReceive)},
                                           {":receiver.user", texts.user},
                                           {":receiver.project", texts.project},
                                           {":receiver.device", texts.device},
                                           {":cmd", texts.cmd}}};
    std::array<Entry, 7> const storing = {{{":receiver.user", texts.user},
                                           {":receiver.project", texts.project},
                                           {":receiver.device", texts.device},
                                           {":cmd", texts.cmd},
                                           {":onSend", Block(texts.onSend)},
                                           {":onReceive", Block(texts.onReceive)},
                                           {":onResponse", Block(texts.onResponse)}}};
    auto msg = std::make_shared<RI20::Message>();
    for (auto const& [path, text] : order == Order::ScriptsFirst ? sending : storing)
        msg->Subscript(rvk::Variant(path), std::make_shared<RI20::Value>(rvk::Variant(text.toStdString())));
    return msg;
}

} // namespace ComposedMessage
