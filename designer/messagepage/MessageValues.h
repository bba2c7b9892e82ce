#pragma once

#include "engine/host/RI20Classes.h"

#include <QString>

#include <memory>

// Small value helpers of the Message page.
namespace MessageValues {

// A text value: never compiled, whatever it holds.
inline std::shared_ptr<qv2core::RI20::Value> Text(QString const& text)
{
    auto value = std::make_shared<qv2core::RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

// Script of ours (beginning with ":"), compiled by the engine.
inline std::shared_ptr<qv2core::RI20::Value> Script(QString const& script)
{
    return std::make_shared<qv2core::RI20::Value>(rvk::Variant(script.toStdString()));
}

// Whether the path lies in the designer home.
inline bool IsHomePath(QString const& path)
{
    return path.left(5).compare(QStringLiteral(":home"), Qt::CaseInsensitive) == 0;
}

} // namespace MessageValues
