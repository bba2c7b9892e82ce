#pragma once

#include "engine/value/PNewValue.h"
#include "engine/value/Register.h"

#include <span>
#include <string>
#include <string_view>

namespace qv2core {

class MacroList;

// The statement tree of a block "{s1; s2; ...}" built from its statements
// rather than from its text: a generated script of many plain calls (a
// name path with whole-number arguments) is made straight from its numbers,
// without the text being written, cut and read back. The tree is the one
// the parser gives for the block's text. A block made here and let go of
// is kept whole on the thread, and the next one built takes it over: the
// calls it holds are rewritten in place, in order, while the new block's
// statements agree with them in shape.
class CallBlock {
public:
    CallBlock() = default;

    // Whether `path` is names of letters, digits and "_", none a keyword,
    // joined by ".": what call() takes.
    static bool isPlainCallPath(std::string_view path);

    // A statement read from its text as the block reads a statement; false
    // (and nothing added) when the text is not one statement without fault.
    bool statement(std::string const& text);
    // The plain call path(arguments...); false (and nothing added) when the
    // path is not names of letters, digits and "_" that are no keywords, or
    // an argument has more than 18 digits: the parser reads those otherwise.
    bool call(std::string_view path, std::span<long long const> arguments);

    // The block; the builder is empty afterwards. A block of no statements
    // is an empty block element, where the text "{}" reads as nothing.
    PNewValue take();

private:
    // The block being built, made or taken over on first need.
    MacroList& list() { return list_ ? *list_ : firstList(); }
    // list()'s first call: the block made, or the kept one taken over.
    MacroList& firstList();
    // Lets go of the taken-over block's statements not written again.
    void dropRest();

    PNewValue block_;
    MacroList* list_ = nullptr;
    // The first statement of a taken-over block not yet written again; the
    // list's end when there is none (or for a new block).
    RegList::iterator next_;
    // The path call() took last; empty before the first.
    std::string checkedPath_;
};

} // namespace qv2core
