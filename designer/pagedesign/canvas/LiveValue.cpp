#include "designer/pagedesign/canvas/LiveValue.h"

#include "designer/core/Globals.h"
#include "engine/host/RI20Classes.h"

#include <QLocale>

#include <cmath>

namespace LiveValue {

namespace {

// The value the tree holds at the binding's path; nullptr when a part of the
// binding is empty or the tree holds nothing there.
std::shared_ptr<RI20::Value> valueAt(QString const& device, QString const& driver, QString const& variable)
{
    if (device.isEmpty() || driver.isEmpty() || variable.isEmpty() || !Globals::qvGlobals)
        return nullptr;
    QString const path = QStringLiteral(":dev.") + device + QStringLiteral(".drv.") + driver + QStringLiteral(".var.")
                         + variable;
    rvk::Variant const key(path.toStdString());
    if (!Globals::qvGlobals->Contains(key))
        return nullptr;
    return Globals::qvGlobals->Subscript(key);
}

} // namespace

std::optional<QString> Read(QString const& device, QString const& driver, QString const& variable)
{
    std::shared_ptr<RI20::Value> const value = valueAt(device, driver, variable);
    if (!value)
        return std::nullopt;
    return Text(*value);
}

std::optional<double> Number(QString const& device, QString const& driver, QString const& variable)
{
    std::shared_ptr<RI20::Value> const value = valueAt(device, driver, variable);
    if (!value || value->IsContainer())
        return std::nullopt;
    rvk::Variant const host = value->Val();
    switch (host.Type()) {
    case rvk::Variant::TypeInt32:
    case rvk::Variant::TypeInt64:
    case rvk::Variant::TypeSingle:
    case rvk::Variant::TypeDouble:
        return host.DoubleValue();
    default:
        return std::nullopt;
    }
}

QString Text(RI20::Value& value)
{
    // A map or a list has no plain text form of its own.
    if (value.IsContainer())
        return QString::fromStdString(value.toText());
    rvk::Variant const host = value.Val();
    switch (host.Type()) {
    case rvk::Variant::TypeSingle:
    case rvk::Variant::TypeDouble:
        return TwoDecimals(host.DoubleValue());
    case rvk::Variant::TypeNil:
    case rvk::Variant::TypeInt32:
    case rvk::Variant::TypeInt64:
    case rvk::Variant::TypeBoolean:
    case rvk::Variant::TypeString:
        return QString::fromStdString(host.StringValue());
    default:
        return QString::fromStdString(value.toText());
    }
}

QString TwoDecimals(double value)
{
    QLocale locale;
    if (!std::isfinite(value))
        return locale.toString(value);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(std::fabs(value), 'f', 2);
    QString const bareZero = locale.zeroDigit() + locale.decimalPoint();
    if (text.startsWith(bareZero))
        text.remove(0, locale.zeroDigit().size());
    bool const zero = text == locale.toString(0.0, 'f', 2).mid(locale.zeroDigit().size());
    return value < 0 && !zero ? locale.negativeSign() + text : text;
}

} // namespace LiveValue
