#pragma once

#include <QString>

#include <optional>

namespace ravik {
class FolderItem;
}

// A song file's text, or the message that tells the user why it was not
// loaded: it could not be read, it is longer than maxBytes, or it is not
// UTF-8 text (invalid sequences or NUL characters).
struct SongFileText {
    std::optional<QString> text;
    QString refusal;
};

SongFileText ReadSongFile(ravik::FolderItem const& file, qint64 maxBytes);
