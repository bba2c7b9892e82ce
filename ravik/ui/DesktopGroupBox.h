#pragma once

#include "ravik/ui/ControlParent.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QGroupBox;

namespace ravik {

// The framework's group box: a captioned frame drawn behind the controls
// placed over it. It can also hold controls of its own, placed in its
// coordinates, following their anchors as in a container, cut off at its
// edges and hidden with it.
class DesktopGroupBox : public DesktopUIControl, public ControlParent, public FontSettings {
public:
    DesktopGroupBox();

    QString Caption() const;
    void Caption(QString const& caption);

    DesktopWindow* ParentWindow() const override { return Window(); }

protected:
    void sizeChanged(QSize oldSize) override;
    void open() override;
    void close() override;
    std::vector<ControlParent*> innerParents() override { return {this}; }

private:
    QGroupBox* box() const;
};

} // namespace ravik
