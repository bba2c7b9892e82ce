#include "designer/dialogs/winSleep.h"

#include "designer/core/Globals_lib.h"
#include "designer/dialogs/WindowSettings.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ravik;

winSleep::winSleep()
{
    WindowSettings{QStringLiteral("Untitled"), Types::Document, 149, 159, 64, 64, true, true, Locations::MainScreen}
        .applyTo(*this);
    auto row = [this](QString const& caption, QString const& name, int top, int last) {
        auto label = NewControl<DesktopLabel>(QStringLiteral("Label") + name, 20, top + 1, 60, 20);
        label->Text(caption);
        label->TextColor(Color::RGB(0, 0, 0));
        label->Selectable(false);
        auto box = NewControl<DesktopComboBox>(name, 80, top, 49, 22);
        for (int i = 0; i <= last; ++i)
            box->AddRow(QString::number(i));
        box->SelectedRowIndex(0);
        return box;
    };
    fldDay_ = row(QStringLiteral("Days"), QStringLiteral("fldDay"), 9, 9);
    fldHour_ = row(QStringLiteral("Hours"), QStringLiteral("fldHour"), 34, 24);
    fldMinute_ = row(QStringLiteral("Minutes"), QStringLiteral("fldMinute"), 60, 60);
    fldSecond_ = row(QStringLiteral("Seconds"), QStringLiteral("fldSecond"), 85, 60);
    btnOK_ = NewControl<DesktopButton>(QStringLiteral("btnOK"), 34, 119, 80, 20);
    btnOK_->Caption(QStringLiteral("OK"));
    btnOK_->Default(true);
    btnOK_->Pressed.AddHandler([this](DesktopButton&) { btnOK_Pressed(); });
    Opening.AddHandler([] { Globals_lib::dState.clear(); });
}

std::int64_t winSleep::leadingWholeNumber(QString const& text)
{
    static QRegularExpression const number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    QRegularExpressionMatch const match = number.match(text);
    if (!match.hasMatch())
        return 0;
    double const value = std::trunc(match.captured(0).toDouble());
    // Far beyond any useful sleep, and small enough that the total in
    // milliseconds of four such fields fits in 64 bits.
    constexpr double Cap = 1e9;
    return std::int64_t(std::clamp(value, -Cap, Cap));
}

void winSleep::btnOK_Pressed()
{
    std::int64_t const parts[] = {leadingWholeNumber(fldDay_->Text()), leadingWholeNumber(fldHour_->Text()),
                                  leadingWholeNumber(fldMinute_->Text()), leadingWholeNumber(fldSecond_->Text())};
    std::int64_t const seconds[] = {86400, 3600, 60, 1};
    std::int64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        if (parts[i] > 0)
            total += parts[i] * seconds[i];
    }
    Globals_lib::dState = QString::number(total * 1000);
    Close();
}
