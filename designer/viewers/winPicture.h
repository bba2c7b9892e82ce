#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopSeparator.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DragItem.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace ravik {
class FileType;
class FolderItem;
class Picture;
} // namespace ravik

// The picture viewer: one shared window (Implicit) that shows one picture
// with its name, folder, type and size, zooms it with the slider and saves
// the shown picture as PNG, JPEG or RGB565 (".pix"), fitted into the
// destination size when one is given. It reads PNG and JPEG files, ".pix"
// files, RGB565 data from a device's storage and pictures handed over by
// the LED designer, and takes dropped files and pictures. It shows its own
// menu bar (MBPictures) and opens at the place it was last left, else
// beside the main window.
//
// Outside data is checked before it is shown: data that is short of what
// its header says, a side of 0 or above MaxSide, or a file the platform
// cannot decode brings a message naming it and leaves the window as it
// was. Pictures are written whole or not at all.
class winPicture : public SecondaryWindow, public MessageHandler {
public:
    winPicture();

    static inline QString const WindowTitle = QStringLiteral("Picture Viewer");
    // The zoom range's lower end once a picture is shown.
    static constexpr int ZoomMinimum = 50;
    // The longest side of a picture read from outside.
    static constexpr int MaxSide = 8192;
    static inline QString const KeepTitle = QStringLiteral("Memory");
    static inline QString const KeepQuestion = QStringLiteral("Don't keep image in memory ?");
    static inline QString const NoSizeMessage = QStringLiteral("Width or height is 0");
    static inline QString const NoImageMessage = QStringLiteral("Failed to create image");
    static inline QString const NoWriteMessage = QStringLiteral("Failed to write file");

    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();
    void Event_Opening() {}

    // The controls.
    std::shared_ptr<ravik::DesktopCanvas> const& Canvas1() const { return canvas1_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label1() const { return label1_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldDestWidth() const { return fldDestWidth_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label2() const { return label2_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldDestHeight() const { return fldDestHeight_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label3() const { return label3_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldName() const { return fldName_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label4() const { return label4_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldPath() const { return fldPath_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label5() const { return label5_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldWidth() const { return fldWidth_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label6() const { return label6_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldHeight() const { return fldHeight_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label7() const { return label7_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldFileType() const { return fldFileType_; }
    std::shared_ptr<ravik::DesktopSeparator> const& Separator1() const { return separator1_; }
    std::shared_ptr<ravik::DesktopSlider> const& Slider1() const { return slider1_; }

    // The items of the window's menu bar, by name; nullptr when the bar
    // lacks the item.
    std::shared_ptr<ravik::DesktopMenuItem> HelpMenu() const { return menuItem("HelpMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> WindowMenu() const { return menuItem("WindowMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditMenu() const { return menuItem("EditMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSelectAll() const { return menuItem("EditSelectAll"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSeparator2() const { return menuItem("EditSeparator2"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditClear() const { return menuItem("EditClear"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditPaste() const { return menuItem("EditPaste"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditCopy() const { return menuItem("EditCopy"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditCut() const { return menuItem("EditCut"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSeparator1() const { return menuItem("EditSeparator1"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditUndo() const { return menuItem("EditUndo"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileMenu() const { return menuItem("FileMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileClose() const { return menuItem("FileClose"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator() const { return menuItem("UntitledSeparator"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileSaveAs() const { return menuItem("FileSaveAs"); }
    std::shared_ptr<ravik::DesktopMenuItem> SaveAsRGB565() const { return menuItem("SaveAsRGB565"); }
    std::shared_ptr<ravik::DesktopMenuItem> SaveAsPNG() const { return menuItem("SaveAsPNG"); }
    std::shared_ptr<ravik::DesktopMenuItem> SaveAsJPEG() const { return menuItem("SaveAsJPEG"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileOpen() const { return menuItem("FileOpen"); }
    std::shared_ptr<ravik::DesktopMenuItem> OpenRGB565() const { return menuItem("OpenRGB565"); }
    std::shared_ptr<ravik::DesktopMenuItem> OpenImage() const { return menuItem("OpenImage"); }

    // Menu handlers; each reports the command handled.
    bool _FileClose_Action();
    bool _OpenImage_Action();
    bool _OpenRGB565_Action();
    bool _SaveAsJPEG_Action();
    bool _SaveAsPNG_Action();
    bool _SaveAsRGB565_Action();

    // Replies addressed to the window: an error is left to the engine
    // bridge's message box, anything else changes nothing.
    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    // Sets the title; everything shown stays.
    void Init();
    // Shows a picture handed over under that name, fitted to the zoom.
    void Init(QString const& title, std::shared_ptr<ravik::Picture> const& picture);
    // A ".pix" file, or a PNG or JPEG file; without a file the user is
    // asked for one.
    void Read_RGB565(std::shared_ptr<ravik::FolderItem> const& file);
    void Read_Image(std::shared_ptr<ravik::FolderItem> const& file);
    // RGB565 data read from a storage, shown with that folder and name.
    void Read_RGB565Data(QString const& path, QString const& name, QByteArray const& data);
    void Write_PNG();
    void Write_JPG();
    void Write_RGB565();
    void Slider_SetRange();

    void Canvas1_Opening(ravik::DesktopCanvas& canvas);
    void Canvas1_DropObject(ravik::DesktopCanvas& canvas, ravik::DragItem& item, ravik::DragItem::Types action);
    void Slider1_ValueChanged(ravik::DesktopSlider& slider);

    // The picture last read or handed over: the source of every zoom step.
    std::shared_ptr<ravik::Picture> pPicture;

private:
    std::shared_ptr<ravik::DesktopMenuItem> menuItem(char const* name) const;
    std::shared_ptr<ravik::DesktopLabel> newLabel(QString const& name, int left, int top, int width, int height,
                                                  QString const& text);

    // The picture of RGB565 data; nullptr after telling the user why the
    // data named `name` is no picture.
    std::shared_ptr<ravik::Picture> decodeRGB565(QByteArray const& data, QString const& name);
    // The whole content of the file; nothing after telling the user why it
    // could not be read.
    std::optional<QByteArray> readFile(ravik::FolderItem const& file);
    void showFile(ravik::FolderItem const& file);
    void showRead(std::shared_ptr<ravik::Picture> const& picture);
    void savePicture(QString const& format, ravik::FileType const& type, QString const& extension);
    // The destination size as the user typed it; nothing after telling the
    // user that a field holds no size.
    std::optional<std::pair<int, int>> destinationSize();

    std::shared_ptr<ravik::DesktopCanvas> canvas1_;
    std::shared_ptr<ravik::DesktopLabel> label1_;
    std::shared_ptr<ravik::DesktopTextField> fldDestWidth_;
    std::shared_ptr<ravik::DesktopLabel> label2_;
    std::shared_ptr<ravik::DesktopTextField> fldDestHeight_;
    std::shared_ptr<ravik::DesktopLabel> label3_;
    std::shared_ptr<ravik::DesktopLabel> fldName_;
    std::shared_ptr<ravik::DesktopLabel> label4_;
    std::shared_ptr<ravik::DesktopLabel> fldPath_;
    std::shared_ptr<ravik::DesktopLabel> label5_;
    std::shared_ptr<ravik::DesktopLabel> fldWidth_;
    std::shared_ptr<ravik::DesktopLabel> label6_;
    std::shared_ptr<ravik::DesktopLabel> fldHeight_;
    std::shared_ptr<ravik::DesktopLabel> label7_;
    std::shared_ptr<ravik::DesktopLabel> fldFileType_;
    std::shared_ptr<ravik::DesktopSeparator> separator1_;
    std::shared_ptr<ravik::DesktopSlider> slider1_;
    // Set while the zoom range changes: the slider moving into the new
    // range is no zoom step, so a picture just read shows at its own size.
    bool settingRange_ = false;
};
