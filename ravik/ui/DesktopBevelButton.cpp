/*
 * Shows an icon and caption on a Qt tool button and turns its clicks into Pressed or, with a menu
 * and a menu style set, into MenuSelected. The pressed-in look follows value_ alone, so a click by
 * itself never changes it. Whatever affects the layout, be it caption, caption position, icon or
 * size, ends in applyLook, which picks the Qt button style anew.
 */
#include "ravik/ui/DesktopBevelButton.h"

#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Picture.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace ravik {

// A tool button that marks a drop-down menu with a small triangle.
class BevelButtonWidget : public QToolButton {
public:
    bool showsMenuArrow = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (!showsMenuArrow)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // On a 24x24 button the corner is (22, 22) and the triangle runs (16, 19), (22, 19), (19,
        // 22), pointing down.
        QPointF const corner(width() - 2, height() - 2);
        QPolygonF const arrow{corner + QPointF(-6, -3), corner + QPointF(0, -3), corner + QPointF(-3, 0)};
        painter.drawPolygon(arrow);
    }
};

DesktopBevelButton::DesktopBevelButton()
    : DesktopUIControl(new BevelButtonWidget)
    , FontSettings(widget())
{
    button()->setAutoRaise(false);
    // Qt ignores setChecked on a button that is not checkable, so Value would have no visible
    // effect without this.
    button()->setCheckable(true);
    QObject::connect(button(), &QToolButton::clicked, button(), [this] { Guard([this] { clicked(); }); });
    applyLook();
}

BevelButtonWidget* DesktopBevelButton::button() const
{
    return static_cast<BevelButtonWidget*>(widget());
}

QString DesktopBevelButton::Caption() const
{
    return button()->text();
}

void DesktopBevelButton::Caption(QString const& caption)
{
    button()->setText(caption);
    applyLook();
}

void DesktopBevelButton::CaptionPosition(CaptionPositions position)
{
    captionPosition_ = position;
    applyLook();
}

void DesktopBevelButton::Icon(std::shared_ptr<Picture> icon)
{
    icon_ = std::move(icon);
    if (icon_) {
        button()->setIcon(QIcon(QPixmap::fromImage(icon_->image())));
        // Qt would otherwise scale a large picture down to its default icon size.
        button()->setIconSize(icon_->image().size());
    } else {
        button()->setIcon(QIcon());
    }
    applyLook();
}

void DesktopBevelButton::MenuStyle(MenuStyles style)
{
    menuStyle_ = style;
    button()->showsMenuArrow = style != MenuStyles::None;
    button()->update();
}

void DesktopBevelButton::Value(bool value)
{
    value_ = value;
    button()->setChecked(value);
}

void DesktopBevelButton::Press()
{
    button()->click();
}

void DesktopBevelButton::clicked()
{
    // The button shows its Value, not the toggling of the click.
    button()->setChecked(value_);
    if (menu_ && menuStyle_ != MenuStyles::None) {
        // A null choice raises nothing, and the press does not fall through to Pressed either way.
        if (std::shared_ptr<DesktopMenuItem> chosen = menu_->PopUp())
            MenuSelected.Raise(*this, chosen);
        return;
    }
    Pressed.Raise(*this);
}

void DesktopBevelButton::sizeChanged(QSize)
{
    // The height decides whether a caption above or below the icon fits, so a new size can show or
    // hide it.
    applyLook();
}

void DesktopBevelButton::applyLook()
{
    Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon;
    if (!icon_) {
        style = Qt::ToolButtonTextOnly;
    } else if (Caption().isEmpty()) {
        style = Qt::ToolButtonIconOnly;
    } else if (captionPosition_ == CaptionPositions::Above || captionPosition_ == CaptionPositions::Below) {
        // With an icon 32 high and a font 16 high, 54 is needed: a button of height 54 shows both,
        // one of 53 only the icon.
        int const needed = button()->iconSize().height() + QFontMetrics(button()->font()).height() + 6;
        style = Height() >= needed ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    }
    button()->setToolButtonStyle(style);
}

} // namespace ravik
