#pragma once

namespace ravik {

// Whether the mouse press being delivered is a contextual click (here the
// secondary button). Selection handlers use it to leave a click that opens
// a context menu alone.
bool IsContextualClick();

// Makes the press being delivered the one IsContextualClick tells of, for
// the object's lifetime: a control that raises its mouse events sets it
// from the event itself.
class ContextualClickScope {
public:
    explicit ContextualClickScope(bool contextual);
    ~ContextualClickScope();
    ContextualClickScope(ContextualClickScope const&) = delete;
    ContextualClickScope& operator=(ContextualClickScope const&) = delete;

private:
    int saved_;
};

// Whether a mouse button is held down at this moment.
bool IsMouseButtonDown();

} // namespace ravik
