#pragma once

// The user's part in the display pane's dialogues, scripted: buttons of the
// message window, answers to the question window, pictures on disk, and the
// DejaVu fonts that the install script puts on every machine, registered
// with the font database so that the font menu is the same everywhere.

#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QString>

#include <memory>
#include <stdexcept>

namespace displayanswers {

// Presses the message window's button of that caption.
inline void press(QString const& caption)
{
    ravik::Dialogs::QueueWindowAnswer([caption](ravik::DesktopWindow& window) {
        auto& box = dynamic_cast<winMsg&>(window);
        for (auto const& button : {box.btnNo(), box.btnCancel(), box.btnOk()}) {
            if (button->Visible() && button->Caption() == caption) {
                button->Press();
                return;
            }
        }
        throw std::runtime_error("no button " + caption.toStdString());
    });
}

// Types the answer into the question window and presses OK; Cancel for
// the empty answer. `offered` receives the answer the window came with.
inline void answer(QString const& text, QString* offered = nullptr)
{
    ravik::Dialogs::QueueWindowAnswer([text, offered](ravik::DesktopWindow& window) {
        auto& ask = dynamic_cast<winAsk&>(window);
        if (offered)
            *offered = ask.fldAnswer()->Text();
        if (text.isEmpty()) {
            ask.btnCancel()->Press();
            return;
        }
        ask.fldAnswer()->Text(text);
        ask.btnOK()->Press();
    });
}

// A picture file of that size with a colour gradient, so that every
// piece of its blob differs.
inline std::shared_ptr<ravik::FolderItem> pictureFile(QString const& folder, QString const& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x + y) & 255));
    QString const path = QDir(folder).filePath(name);
    if (!image.save(path, "PNG"))
        throw std::runtime_error("cannot write " + path.toStdString());
    return std::make_shared<ravik::FolderItem>(path);
}

inline void addDejaVuFonts()
{
    static bool const added = [] {
        QDir const fonts(QStringLiteral("/usr/share/fonts/truetype/dejavu"));
        for (QString const& file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
            QFontDatabase::addApplicationFont(fonts.filePath(file));
        return true;
    }();
    (void)added;
}

} // namespace displayanswers
