#include "designer/dialogs/winMessageParams.h"

#include "designer/core/Globals_lib.h"
#include "designer/dialogs/WindowSettings.h"
#include "ravik/ui/DesktopLabel.h"

winMessageParams::winMessageParams()
{
    WindowSettings{QStringLiteral("Parameters"), Types::Document, 320, 80, 320, 80, false, false, Locations::MainScreen}.applyTo(*this);
}

void winMessageParams::Init(QString const& params)
{
    Globals_lib::dState = QStringLiteral("Cancel");
    names_.clear();
    int top = 10;
    for (QString const& name : params.split(QLatin1Char(','))) {
        names_.append(name.trimmed());
        auto label = NewControl<ravik::DesktopLabel>(QStringLiteral("lbl") + name.trimmed(), 10, top, 100, 22);
        label->Text(name.trimmed());
        fields_.push_back(NewControl<ravik::DesktopTextField>(QStringLiteral("fld") + name.trimmed(), 120, top, 190, 22));
        top += 30;
    }
    btnCancel_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnCancel"), 120, top, 90, 22);
    btnCancel_->Caption(QStringLiteral("Cancel"));
    btnCancel_->Pressed.AddHandler([this](ravik::DesktopButton&) { Close(); });
    btnOk_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnOk"), 220, top, 90, 22);
    btnOk_->Caption(QStringLiteral("OK"));
    btnOk_->Pressed.AddHandler([this](ravik::DesktopButton&) {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            Globals_lib::dictHelp->Value(names_[int(i)], fields_[i]->Text());
        Globals_lib::dState = QStringLiteral("OK");
        Close();
    });
    Height(top + 32);
}
