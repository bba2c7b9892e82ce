#pragma once

#include <memory>

class CEditData;
class Ctrl_CodeFinal;

// A host's note of the document that its editor brought back from a
// recovery file with changes not yet stored (text typed before a crash).
// The host's own resets, which open a blank document of theirs, leave such
// a document in place and editable instead of asking about it, so the text
// stays in view until the user stores it or moves on.
class RecoveredDocument {
public:
    // Takes over the editor's Data_Reload to note what comes back.
    explicit RecoveredDocument(Ctrl_CodeFinal& editor);
    RecoveredDocument(RecoveredDocument const&) = delete;
    RecoveredDocument& operator=(RecoveredDocument const&) = delete;

    // Whether the editor shows that document, its changes still not stored.
    bool shown() const;
    // The note goes: the host has shown the text where it belongs, or the
    // user has moved on.
    void forget() { document_.reset(); }

private:
    Ctrl_CodeFinal& editor_;
    std::weak_ptr<CEditData> document_;
};
