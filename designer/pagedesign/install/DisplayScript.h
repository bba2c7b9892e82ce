#pragma once

#include "ravik/core/Color.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

class CPage;
class CPageElement;
class CPageProject;
class InstallSender;
namespace ravik {
class Picture;
}

// Where a design is installed: the device key, its display driver and its
// touch driver (empty: no touch layer).
struct InstallTarget {
    QString device;
    QString driver;
    QString touch;
};

// A design that cannot become device script as it stands: the text says
// which page or element and why. Nothing of the preparation is installed.
class PrepRefused : public std::runtime_error {
public:
    explicit PrepRefused(QString const& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString const& text() const { return text_; }

private:
    QString text_;
};

// Turns a display design into install messages for the queue: a drawing
// macro per page ("MacroInstall" on the display driver), the pictures and
// fonts the pages use ("UploadPixImage", "TransferFont"), and the touch
// layer (a macro per page, the dispatch macro actButtons and the event
// btn_press on the touch driver).
//
// Captions and file names enter the script as literals; names that stand
// in the script as they are (pages, buttons, drivers, variables, the page
// a button goes to, the device key) must be plain identifiers, else the
// preparation is refused (PrepRefused) before anything is queued by the
// caller. A "macro" action's parameter is script by design and goes in as
// written.
class DisplayScript {
public:
    DisplayScript(InstallSender& queue, InstallTarget target);

    // Every page's drawing macro with its pictures, then the fonts.
    void Cmd_PrepScreen(CPageProject const& design, bool toSD);
    void Cmd_PrepScreenPage(CPage const& page, bool toSD);
    // The touch layer of every page, or of `page` only.
    void Cmd_PrepTough(CPageProject const& design, CPage const* page);
    void Cmd_PrepImage(QString const& name, std::shared_ptr<ravik::Picture> const& picture, float width, float height,
                       bool toSD, QString const& where);
    void Cmd_PrepFonts(bool toSD);

    QString Set_Pen(ravik::Color colour, int width);
    QString Set_Font(QString const& fontName, std::int64_t fontSize);
    // The offset of the element's text from its top-left corner, measured
    // with its font: 0 left, 1 right, 2 centred.
    static double CalculateAlignment(CPageElement const* element, bool horizontal, std::int64_t alignment);
    // The device's name of a picture: its first 11 characters, then the
    // part before the first ".".
    static QString PictureFileName(QString const& name);

    // Checks the target before anything is generated.
    void CheckTarget(bool touchOnly) const;

    ravik::Color lastPen;
    QString lastFont;
    QString fontsUsed;

private:
    void elementLines(QString& text, CPageElement const& element, QString const& where, bool toSD);

    InstallSender& queue_;
    InstallTarget target_;
};
