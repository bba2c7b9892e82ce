#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class CPageProject;

// Page design files (".disp", ".mobi", ".dash"): one line of the
// design-document converter's JSON for the design, pictures embedded.
// Reading refuses anything the page designer could not show or save again;
// writing replaces the file whole or leaves it as it was.
namespace DesignFile {

// Files larger than this are refused unread.
inline constexpr std::int64_t MaxBytes = std::int64_t(512) * 1024 * 1024;
// Screen, touch panel and page sizes a design may have, in pixels; the
// touch panel may also be 0 (none), and a size read from a file may be 0
// where the design never set it.
inline constexpr std::int64_t MaxScreenSize = 8192;

// A refusal or failure worded for the user: what failed, on which file,
// and why.
struct Failure {
    QString message;
};

// The design in the file. Throws Failure when the file cannot be read, is
// larger than MaxBytes, holds no JSON, names a class no design has, holds
// no page design, or gives sizes outside 0 to MaxScreenSize.
std::shared_ptr<CPageProject> Read(QString const& path);

// The document text of the design, as the file holds it (without the line
// end).
QString Text(std::shared_ptr<CPageProject> const& design);
// The design a document text describes; throws Failure as Read does, the
// path naming the document in messages.
std::shared_ptr<CPageProject> FromText(QString const& text, QString const& path);

// Writes the document and its line end next to the file, syncs it to disk
// and renames it over the file, so a crash leaves the old or the new
// document whole. The file beside is always the same one, so a save after
// a crash replaces what the crash left. Throws Failure.
void Write(QString const& path, std::shared_ptr<CPageProject> const& design);

// The name of the file Write writes before it renames it.
QString PartName(QString const& path);

} // namespace DesignFile
