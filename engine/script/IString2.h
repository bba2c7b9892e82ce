#pragma once

#include "engine/value/PNewValue.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

// The kind of a partition node.
enum IStringType : std::uint32_t {
    TNONE = 0,     // a statement or expression not yet classified; empty when it holds no token
    TRBRACKET = 1, // "(" ... ")", parts are the ","-separated pieces
    TSBRACKET = 2, // "[" ... "]", parts are the ","-separated pieces
    TBRACE = 3,    // "{" ... "}", a block; parts are the ";"-separated pieces
    TSTRING = 4,   // a string literal with both quotes
    TFORMULA = 5,  // a token sequence holding at least one operator
    TWORD = 6,     // a (dotted) word, or a token sequence without operators
    TNAME = 7,     // one name of a dotted word
    TKEYWORD = 8,  // a word that is a keyword
    TOPERATOR = 9, // an operator token
    TINT = 10,     // decimal integer literal
    THEX = 11,     // hexadecimal integer literal
    TFLOAT = 12,   // decimal literal with a point
};

// One node of the partition tree of a script: a typed span of the script
// text. All nodes of one script share the text and the list of compile
// errors; `interpret` turns a node into the value or statement element it
// stands for, and the element parsers read statement sequences through the
// node's `cursor`.
class IString2 {
public:
    // Keyword codes (`isKeyword`).
    enum KeyWord {
        KNone = 0,
        KNil = 1,
        KOk = 2,
        KTrue = 3,
        KFalse = 4,
        KWait = 5,
        KNotify = 6,
        KFor = 10,
        KForeach = 11,
        KIf = 12,
        KElse = 13,
        KWhile = 14,
        KDowhile = 15,
        KFunc = 16,
        KCase = 17,
        KDefault = 18,
        KCritical = 19,
        KSwitch = 30,
        KReturn = 31,
        KBreak = 32,
        KContinue = 33,
        KDelay = 34,
    };

    // What the nodes of one script share: its text and its compile errors.
    struct Script {
        std::string text;
        std::vector<std::string> errors;
    };

    // Nodes deeper than this are not cut further; the script then fails with
    // "Nesting too deep" instead of exhausting the stack of the recursive
    // passes (partitioning, parsing, emitting, printing, copying).
    static constexpr unsigned MaxDepth = 200;

    // The root node over a whole script text (the text after the ":").
    IString2(std::string const& text, bool isRoot);
    // A child node sharing text and error list. With `length` 0 a token node
    // measures its own span from `start`.
    IString2(unsigned start, unsigned length, IStringType type, std::string* text, std::vector<std::string>* errors);
    // Copies every field but the cursor, which starts at 0.
    IString2(IString2 const& other);
    IString2& operator=(IString2 const& other) = default;
    IString2(IString2&& other) noexcept = default;
    IString2& operator=(IString2&& other) noexcept = default;

    void partition();
    // The value or element the node stands for. `context` is the statement
    // sequence holding the node; its cursor is moved past what was consumed.
    // A sequence read on its own (no context) must be read to its end: a
    // token left over is an error, never code dropped in silence.
    PNewValue interpret(IString2* context);

    std::vector<IString2>& Parts()
    {
        if (simpleCall)
            expandSimpleCall();
        if (piecesPending)
            cutPendingPieces();
        return parts;
    }
    // Whether this block's pieces are still to be cut, one at a time as they
    // are read: the root block of a script, when cutting it into its pieces
    // found no error. Reading each piece just after it is cut and letting go
    // of its nodes before the next keeps the nodes of one statement in use,
    // not those of the whole script, which a long script's would outgrow the
    // caches with.
    bool cutsPiecesWhenRead() const { return piecesPending; }
    // The pieces of a block, cut or not.
    std::size_t pieceCount() const { return parts.size(); }
    // Cuts piece `index` of such a block, pieces in order, for it to be read.
    // Null when the cut finds errors: those are then the script's errors, as
    // when the whole block is cut before any of it is read. The errors of the
    // statements read before are dropped and the remaining pieces are cut for
    // theirs; nothing more is to be read.
    IString2* cutPiece(std::size_t index);
    // Frees the nodes below a piece that has been read.
    void releasePiece(std::size_t index);
    IStringType getType() const { return type; }
    IString2& setType(IStringType newType);
    int getKeyWord() const;
    // The operator id of an operator node (ids 0 to 19 only), else -1.
    int getOpID() const;

    // Records "first-last:message"; a negative position means the node's
    // start, a count below 1 means up to the node's end.
    void addError(std::string const& message, long long position, long long count);
    // Records an error over part `index`, or over the node when there is no
    // such part.
    void addErrorPart(std::string const& message, unsigned index);

    // The node's span of the text; "" when it lies outside the text.
    explicit operator std::string() const;
    std::string_view view() const;

    // Debug dump: one line per node, indented by depth.
    void print(std::ostream& stream) const;

    static int isKeyword(std::string_view word);
    // Whether the text reads back as the same dotted name path: names that
    // begin with a word start, hold word characters and are no keywords.
    static bool isNamePath(std::string_view path);
    // Whether the text is the path of a plain call as a block reads it:
    // names of letters, digits and "_", none a keyword, joined by ".".
    static bool isPlainCallPath(std::string_view path);

    // Index of the next part an element parser reads.
    int cursor = 0;

private:
    IString2 child(unsigned start, unsigned length, IStringType type, std::size_t limit) const;
    // Token scanning from `start`, never past `limit`.
    void measure(std::size_t limit);
    void partitionTNONE();
    // Takes over the span and kind of the one token of this piece and cuts it.
    void becomeToken(IString2&& token);
    void partitionTRBRACKET();
    void partitionTWORD();
    void foldSigns();
    // A statement of a block that is a plain call of a name path with
    // decimal integer arguments, the most common statement of generated
    // scripts (a call per LED): such a piece is kept without parts and read
    // straight into its call; its parts are cut only when someone asks for
    // them. Whether the piece is such a call (it then has no errors to
    // record).
    bool markSimpleCall();
    void expandSimpleCall();
    void cutPendingPieces();
    PNewValue interpretSimpleCall();
    bool hasErrors() const { return errors && !errors->empty(); }
    PNewValue errorValue() const;
    PNewValue interpretNode(IString2* context);
    PNewValue interpretKeyword(IString2* context);
    PNewValue interpretLiteral();

    IStringType type = TNONE;
    // Held by the root and its copies. The nodes below point into it: they
    // live in the root's tree and go with it, and plain pointers spare the
    // count of a shared one, changed atomically, for every node made,
    // moved and freed.
    std::shared_ptr<Script> script;
    std::string* text = nullptr;
    unsigned start = 0;
    unsigned length = 0;
    std::vector<IString2> parts;
    std::vector<std::string>* errors = nullptr;
    bool isRoot = false;
    bool partitioned = false;
    // A bracket or string node whose closing character is missing runs to
    // the end of the text.
    bool closed = true;
    unsigned depth = 0;
    // Set while the node is read as a whole; the element parsers read a
    // sequence again for each statement of it (a branch, a body).
    bool reading = false;
    // A piece of a block ("{...}"), and one marked as a plain call.
    bool inBlock = false;
    bool simpleCall = false;
    // A block whose pieces are not cut yet (`cutsPiecesWhenRead`).
    bool piecesPending = false;

    static int dhelper;
};

} // namespace qv2core
