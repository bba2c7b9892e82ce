#include "ravik/ui/DesktopWindow.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/MenuBarView.h"
#include "ravik/ui/Picture.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace ravik {

// The top-level widget of a window: it hands the window's input, resizing
// and closing to the DesktopWindow, each behind the event guard.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(DesktopWindow* window) : window_(window) {}

    DesktopWindow* window_;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (shownUndrawn_ && QRegion(rect()).subtracted(event->region()).isEmpty()) {
            shownUndrawn_ = false;
            dropUpdatesQueuedByShowing();
        }
        QPainter painter(this);
        painter.fillRect(rect(), window_->hasBackgroundColor_ ? window_->backgroundColor_.toQColor()
                                                              : palette().color(QPalette::Window));
        if (window_->backdrop_)
            painter.drawImage(0, window_->menuBarHeight(), window_->backdrop_->image());
    }

    void resizeEvent(QResizeEvent*) override
    {
        Guard([this] { window_->userResized(); });
    }

    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        Guard([this] { window_->userClosed(); });
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (QString const key = Keyboard::KeyText(*event); !key.isEmpty() && window_->KeyDown.IsHandled()) {
            Keyboard::EventScope const scope(event->modifiers());
            bool used = false;
            Guard([&] { used = window_->KeyDown.Raise(key); });
            if (used)
                return;
        }
        bool const isDefault = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        bool const isCancel = event->key() == Qt::Key_Escape;
        bool pressed = false;
        if (isDefault || isCancel) {
            Keyboard::EventScope const scope(event->modifiers());
            Guard([&] { pressed = window_->pressKeyButton(isDefault); });
        }
        if (!pressed)
            QWidget::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QPoint const at = event->pos();
        Guard([&] { window_->ShowContextualMenu(at.x(), at.y() - window_->menuBarHeight()); });
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        Keyboard::EventScope const scope(event->modifiers());
        QPoint const at = event->position().toPoint() - QPoint(0, window_->menuBarHeight());
        Guard([&] { window_->MouseDown.Raise(at.x(), at.y()); });
    }

    void wheelEvent(QWheelEvent* event) override
    {
        Keyboard::EventScope const scope(event->modifiers());
        QPoint const at = event->position().toPoint() - QPoint(0, window_->menuBarHeight());
        // Three units per notch; a wheel turned towards the user is positive.
        int const dx = -event->angleDelta().x() / 40;
        int const dy = -event->angleDelta().y() / 40;
        Guard([&] { window_->MouseWheel.Raise(at.x(), at.y(), dx, dy); });
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shownUndrawn_ = true;
        if (event->type() == QEvent::WindowActivate) {
            Guard([this] { window_->Activated.Raise(); });
            // Shortcuts act on the enabled states; bring them up to date.
            if (MenuBarView* view = window_->menuBarView())
                view->opening();
        }
        return QWidget::event(event);
    }

private:
    // Qt queues an update request for every widget it shows, the window and
    // each of its controls (and for a control shown later, before the window
    // is first drawn). They are handled after the window's first drawing has
    // painted all of it and would paint it all again with nothing changed.
    // This runs as the first whole drawing begins, before any control is
    // painted, so a request a control makes while it paints (the next frame
    // of an animation) comes after it and stays.
    void dropUpdatesQueuedByShowing() { dropQueuedUpdates(this); }

    // A window among the children (a sheet) is drawn on its own and keeps
    // its requests.
    static void dropQueuedUpdates(QWidget* widget)
    {
        QCoreApplication::removePostedEvents(widget, QEvent::UpdateLater);
        for (QObject* child : widget->children()) {
            if (auto* control = qobject_cast<QWidget*>(child); control && !control->isWindow())
                dropQueuedUpdates(control);
        }
    }

    // Shown and not yet drawn whole since.
    bool shownUndrawn_ = false;
};

TypeInfo const& DesktopWindow::StaticType()
{
    static TypeInfo const info(QStringLiteral("DesktopWindow"), &Object::StaticType(), nullptr);
    return info;
}

std::vector<std::shared_ptr<DesktopWindow>>& DesktopWindow::openWindows()
{
    static std::vector<std::shared_ptr<DesktopWindow>> windows;
    return windows;
}

std::vector<std::shared_ptr<DesktopWindow>>& DesktopWindow::releasedWindows()
{
    static std::vector<std::shared_ptr<DesktopWindow>> windows;
    return windows;
}

std::vector<std::shared_ptr<DesktopWindow>> const& DesktopWindow::Windows()
{
    return openWindows();
}

DesktopWindow::DesktopWindow()
    : widget_(new WindowWidget(this))
{
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    widget_->resize(300, 300);
    setSurface(widget_, widget_->size());
    applyFlags();
    applySizeLimits();
}

DesktopWindow::~DesktopWindow()
{
    // The controls' widgets are children of the window's and go with it.
    delete widget_.data();
}

QWidget* DesktopWindow::widget() const
{
    return widget_.data();
}

QString DesktopWindow::Title() const
{
    return widget_->windowTitle();
}

void DesktopWindow::Title(QString const& title)
{
    widget_->setWindowTitle(title);
}

int DesktopWindow::Left() const
{
    return widget_->x();
}

int DesktopWindow::Top() const
{
    return widget_->y();
}

void DesktopWindow::Left(int left)
{
    widget_->move(left, widget_->y());
    placed_ = true;
}

void DesktopWindow::Top(int top)
{
    widget_->move(widget_->x(), top);
    placed_ = true;
}

void DesktopWindow::Width(int width)
{
    resizeTo(QSize(width, Height()));
}

void DesktopWindow::Height(int height)
{
    resizeTo(QSize(Width(), height));
}

void DesktopWindow::resizeTo(QSize size)
{
    // A window the user cannot resize is fixed at its size, which only code
    // changes: the fixed size moves with it.
    QSize const outer = size + QSize(0, menuBarHeight());
    if (resizeable_)
        widget_->resize(outer);
    else
        widget_->setFixedSize(outer);
    resizeSurface(widget_->size() - QSize(0, menuBarHeight()));
}

void DesktopWindow::MinimumWidth(int width)
{
    minimumWidth_ = width;
    applySizeLimits();
}

void DesktopWindow::MinimumHeight(int height)
{
    minimumHeight_ = height;
    applySizeLimits();
}

void DesktopWindow::MaximumWidth(int width)
{
    maximumWidth_ = width;
    applySizeLimits();
}

void DesktopWindow::MaximumHeight(int height)
{
    maximumHeight_ = height;
    applySizeLimits();
}

void DesktopWindow::Resizeable(bool resizeable)
{
    resizeable_ = resizeable;
    applySizeLimits();
}

void DesktopWindow::applySizeLimits()
{
    if (resizeable_) {
        int const bar = menuBarHeight();
        widget_->setMinimumSize(minimumWidth_, minimumHeight_ + bar);
        widget_->setMaximumSize(maximumWidth_, std::min(maximumHeight_ + bar, QWIDGETSIZE_MAX));
    } else {
        // A window the user cannot resize; code still can, through Width
        // and Height, which move the fixed size.
        widget_->setMinimumSize(0, 0);
        widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget_->setFixedSize(widget_->size());
    }
}

void DesktopWindow::HasCloseButton(bool has)
{
    hasCloseButton_ = has;
    applyFlags();
}

void DesktopWindow::HasMinimizeButton(bool has)
{
    hasMinimizeButton_ = has;
    applyFlags();
}

void DesktopWindow::HasMaximizeButton(bool has)
{
    hasMaximizeButton_ = has;
    applyFlags();
}

void DesktopWindow::Type(Types type)
{
    type_ = type;
    applyFlags();
}

void DesktopWindow::applyFlags()
{
    Qt::WindowFlags flags = type_ == Types::Sheet ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (hasCloseButton_)
        flags |= Qt::WindowCloseButtonHint;
    if (hasMinimizeButton_)
        flags |= Qt::WindowMinimizeButtonHint;
    if (hasMaximizeButton_)
        flags |= Qt::WindowMaximizeButtonHint;
    bool const shown = widget_->isVisible();
    widget_->setWindowFlags(flags);
    if (shown)
        widget_->show();
}

void DesktopWindow::Visible(bool visible)
{
    visible_ = visible;
    if (!opened_ || closed_)
        return;
    if (visible)
        showNow();
    else
        widget_->hide();
}

void DesktopWindow::FullScreen(bool fullScreen)
{
    fullScreen_ = fullScreen;
    if (!opened_ || closed_ || !widget_->isVisible())
        return;
    if (fullScreen)
        widget_->showFullScreen();
    else
        widget_->showNormal();
}

void DesktopWindow::HasBackgroundColor(bool has)
{
    hasBackgroundColor_ = has;
    widget_->update();
}

void DesktopWindow::BackgroundColor(Color color)
{
    backgroundColor_ = color;
    widget_->update();
}

void DesktopWindow::Backdrop(std::shared_ptr<Picture> picture)
{
    backdrop_ = std::move(picture);
    widget_->update();
}

void DesktopWindow::open()
{
    if (opened_)
        return;
    opened_ = true;
    openWindows().push_back(shared_from_this());
    openControls();
    Opening.Raise();
    if (visible_ && !closed_) {
        // Shown from the event loop, so that code that makes a new window
        // invisible at once never lets it appear.
        std::weak_ptr<DesktopWindow> const weak = weak_from_this();
        QTimer::singleShot(0, widget_, [weak] {
            Guard([&weak] {
                if (auto window = weak.lock(); window && window->visible_ && !window->closed_
                                               && !window->widget_->isVisible())
                    window->showNow();
            });
        });
    }
}

void DesktopWindow::PlaceWindow()
{
    if (location_ != Locations::MainScreen)
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect const area = screen->availableGeometry();
        widget_->move(area.center() - QPoint(Width() / 2, Height() / 2));
    }
}

void DesktopWindow::showNow(bool activate)
{
    if (!placed_) {
        placed_ = true;
        PlaceWindow();
    }
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    if (fullScreen_)
        widget_->showFullScreen();
    else
        widget_->show();
    if (!activate)
        return;
    // The offscreen platform keeps no stacking order and says so on raise().
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        widget_->raise();
    widget_->activateWindow();
}

void DesktopWindow::Show()
{
    open();
    if (closed_)
        return;
    visible_ = true;
    showNow();
}

void DesktopWindow::ShowWithoutActivating()
{
    open();
    if (closed_)
        return;
    visible_ = true;
    showNow(false);
}

void DesktopWindow::ShowModal()
{
    open();
    if (closed_)
        return;
    std::shared_ptr<DesktopWindow> const keep = shared_from_this();
    visible_ = true;
    widget_->setWindowModality(Qt::ApplicationModal);
    if (Dialogs::Scripted()) {
        DialogRequest request;
        request.kind = DialogRequest::Kind::Window;
        request.text = Title();
        auto const user = Dialogs::TakeWindowAnswer(request);
        showNow();
        user(*this);
        if (!closed_) {
            Close();
            throw RuntimeException(
                QStringLiteral("the scripted answer left the modal window \"%1\" open").arg(request.text));
        }
        return;
    }
    QEventLoop loop;
    modalLoop_ = &loop;
    showNow();
    loop.exec();
    modalLoop_ = nullptr;
}

void DesktopWindow::Close()
{
    if (closed_)
        return;
    closed_ = true;
    // A Closing handler that fails still leaves the window closed, so that
    // no modal run waits on it for ever.
    struct Finish {
        DesktopWindow& window;
        ~Finish()
        {
            window.widget_->hide();
            if (window.modalLoop_)
                window.modalLoop_->exit();
            window.release();
        }
    } const finish{*this};
    Closing.Raise();
    closeControls();
}

void DesktopWindow::release()
{
    auto& windows = openWindows();
    auto const it = std::find_if(windows.begin(), windows.end(), [this](auto const& w) { return w.get() == this; });
    if (it == windows.end())
        return;
    // The last reference goes from the event loop, after whatever handler
    // closed the window has returned. The posted call holds no reference:
    // Qt deletes the calls still pending when the application object goes
    // while it holds its event-queue lock, and a window destroyed there
    // would wait for that lock for ever.
    auto& released = releasedWindows();
    released.push_back(*it);
    windows.erase(it);
    if (released.size() == 1)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { Guard(&DesktopWindow::dropReleased); });
}

void DesktopWindow::dropReleased()
{
    auto released = std::move(releasedWindows());
    releasedWindows().clear();
    released.clear();
    // Windows opened by the handlers that closed the others keep the
    // application running.
    if (openWindows().empty() && QGuiApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}

void DesktopWindow::closeAll()
{
    while (!openWindows().empty())
        Guard([] { openWindows().back()->Close(); });
    auto released = std::move(releasedWindows());
    releasedWindows().clear();
}

void DesktopWindow::Refresh()
{
    widget_->update();
}

void DesktopWindow::AddMenuHandler(QString const& itemName, std::function<bool()> handler)
{
    menuHandlers_.Add(itemName, std::move(handler));
    updateMenuBarView();
}

void DesktopWindow::AddMenuHandler(QString const& itemName, std::function<bool(int)> handler)
{
    menuHandlers_.Add(itemName, std::move(handler));
    updateMenuBarView();
}

bool DesktopWindow::MenuAction(QString const& itemName, int index)
{
    return menuHandlers_.Run(itemName, index).value_or(false);
}

std::shared_ptr<DesktopMenuBar> DesktopWindow::MenuBar() const
{
    if (menuBar_)
        return menuBar_;
    DesktopApplication* const app = DesktopApplication::Current();
    return app ? app->MenuBar() : nullptr;
}

void DesktopWindow::MenuBar(std::shared_ptr<DesktopMenuBar> bar)
{
    menuBar_ = std::move(bar);
    updateMenuBarView();
}

void DesktopWindow::MenuBarVisible(bool visible)
{
    menuBarVisible_ = visible;
    updateMenuBarView();
}

MenuBarView* DesktopWindow::menuBarView() const
{
    return menuBarView_.data();
}

int DesktopWindow::menuBarHeight() const
{
    return menuBarView_ ? menuBarView_->height() : 0;
}

void DesktopWindow::updateMenuBarView()
{
    std::shared_ptr<DesktopMenuBar> bar = menuBar_;
    if (!bar && !menuHandlers_.empty())
        bar = MenuBar();
    if (!menuBarVisible_)
        bar = nullptr;
    if (menuBarView_ && menuBarView_->bar() == bar)
        return;
    // The content keeps its size; the window grows or shrinks by the bar.
    QSize const content = surfaceSize();
    delete menuBarView_.data();
    if (bar) {
        menuBarView_ = new MenuBarView(bar, this, widget_);
        menuBarView_->setGeometry(0, 0, content.width(), menuBarView_->sizeHint().height());
        menuBarView_->show();
    }
    setSurfaceOrigin(QPoint(0, menuBarHeight()));
    applySizeLimits();
    resizeTo(content);
}

void DesktopWindow::userResized()
{
    if (menuBarView_)
        menuBarView_->resize(widget_->width(), menuBarView_->height());
    QSize const content = widget_->size() - QSize(0, menuBarHeight());
    if (content == surfaceSize())
        return;
    resizeSurface(content);
    Resized.Raise();
}

void DesktopWindow::userClosed()
{
    if (CancelClosing.Raise())
        return;
    Close();
}

bool DesktopWindow::pressKeyButton(bool defaultKey)
{
    std::shared_ptr<DesktopButton> target;
    ForEachControl([&](DesktopUIControl& control) {
        auto* button = dynamic_cast<DesktopButton*>(&control);
        if (target || !button || !button->widget()->isVisible() || !button->widget()->isEnabled())
            return;
        if (defaultKey ? button->Default() : button->Cancel())
            target = std::static_pointer_cast<DesktopButton>(button->shared_from_this());
    });
    if (!target)
        return false;
    target->Press();
    return true;
}

} // namespace ravik

namespace ravik {

bool DesktopWindow::ShowContextualMenu(int x, int y)
{
    DesktopMenuItem base;
    if (!ConstructContextualMenu.Raise(base, x, y) || base.Count() == 0)
        return false;
    std::shared_ptr<DesktopMenuItem> const chosen = base.PopUp();
    return chosen && ContextualMenuItemSelected.Raise(*chosen);
}

} // namespace ravik
