#pragma once

#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopWindow.h"

// The crash report: the type of an exception that no handler caught and
// its stack.
class winError : public ravik::DesktopWindow {
public:
    winError();

    void Init(QString const& typeName, QString const& stack);

    std::shared_ptr<ravik::DesktopTextArea> const& fldReport() const { return fldReport_; }

private:
    std::shared_ptr<ravik::DesktopTextArea> fldReport_;
};
