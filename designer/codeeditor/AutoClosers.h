#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CEditData;

// The closing characters that the typing aids put in right of the cursor:
// the second quote of a pair and the ")" or "]" of a bracket pair. Typing
// that character right in front of one steps over it instead of adding a
// second one.
//
// A closer is known by its document, its line, the document's line count
// and the text from the closer to the line's end, which typing left of it
// leaves as it is. It is forgotten once the cursor leaves its line or passes
// it, once that text or the line count changes, and once anything but a key
// has changed the document or moved its cursor (the mouse, the host, the
// clipboard menu); so a closing character the user typed or moved there is
// never taken for one.
class AutoClosers {
public:
    // The aids have just put a closer in at the cursor of the document: the
    // cursor stands right before it.
    void added(std::shared_ptr<CEditData> const& document);
    // Before a key acts: forgets the closers that no longer stand where they
    // were put or that the cursor has left behind, and all of them when the
    // document is not as the last key left it.
    void forgetStale(CEditData const& document);
    // After a key has acted: the document as it left it.
    void keyDone(std::shared_ptr<CEditData> const& document);
    // True when the character right of the document's cursor is a closer
    // the aids put in and equals `typed`, with no selection; that closer is
    // then forgotten, for the cursor steps over it.
    bool takeAtCursor(CEditData const& document, QChar typed);
    void clear() { closers_.clear(); }

private:
    struct Closer {
        std::weak_ptr<CEditData> document;
        std::int64_t line = 0;
        std::int64_t lineCount = 0;
        // The closer and the rest of its line.
        QString rest;
    };
    // What tells whether the document is as a key left it.
    struct Trace {
        std::weak_ptr<CEditData> document;
        std::int64_t line = 0;
        std::int64_t position = 0;
        std::int64_t selection = 0;
        std::int64_t lineCount = 0;
        QString text;
    };
    static bool leftAsTraced(Trace const& trace, CEditData const& document);

    // Whether the closer still stands where it was put, at or right of the
    // cursor.
    static bool standsAhead(Closer const& closer, CEditData const& document);
    // The part of the cursor's line right of the cursor.
    static QString restOfLine(CEditData const& document);

    std::vector<Closer> closers_;
    Trace lastKey_;
};
