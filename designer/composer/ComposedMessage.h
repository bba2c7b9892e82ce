#pragma once

#include "designer/core/MessageHandler.h"

#include <QString>

#include <memory>

// What the composer window shows of a message: its receiver, its command
// and its three scripts as typed, without the block that wraps them.
struct ComposedTexts {
    QString user;
    QString project;
    QString device;
    QString cmd;
    QString onSend;
    QString onReceive;
    QString onResponse;
};

namespace ComposedMessage {

// Sending writes the scripts first, storing the receiver first.
enum class Order { ScriptsFirst, ReceiverFirst };

// A fresh engine message with the seven entries made from the texts by the
// value conversion: ":onSend", ":onReceive" and ":onResponse" from each
// script wrapped as Block, ":receiver.user", ":receiver.project",
// ":receiver.device" and ":cmd" from the texts as they stand (so a text
// that begins with ":" becomes script code, any other a string).
std::shared_ptr<RI20::Message> Build(ComposedTexts const& texts, Order order);

// The script block of a text: ":{" + text + "}", neither trimmed nor
// escaped.
QString Block(QString const& script);

} // namespace ComposedMessage
