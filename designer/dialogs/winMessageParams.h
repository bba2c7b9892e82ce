#pragma once

#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"

#include <vector>

// The parameter dialog: one text field per name of a parameter list. OK
// puts the typed texts into Globals_lib.dictHelp under the names and
// answers "OK"; any other way out answers "Cancel".
class winMessageParams : public ravik::DesktopWindow {
public:
    winMessageParams();

    // The names separated by ",".
    void Init(QString const& params);

    std::vector<std::shared_ptr<ravik::DesktopTextField>> const& Fields() const { return fields_; }
    std::shared_ptr<ravik::DesktopButton> const& btnOk() const { return btnOk_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }

private:
    QStringList names_;
    std::vector<std::shared_ptr<ravik::DesktopTextField>> fields_;
    std::shared_ptr<ravik::DesktopButton> btnOk_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
};
