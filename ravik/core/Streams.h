#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

namespace ravik {

class FolderItem;
class FileSink;

// Reading a file's bytes, or writing a new file's bytes.
class BinaryStream {
public:
    // Opens an existing file for reading. Throws NilObjectException for no
    // file, IOException when it cannot be opened.
    static std::unique_ptr<BinaryStream> Open(std::shared_ptr<FolderItem> const& file);
    // A new file that replaces an old one on Close; an existing file is an
    // IOException unless overwrite is set.
    static std::unique_ptr<BinaryStream> Create(std::shared_ptr<FolderItem> const& file, bool overwrite = false);
    ~BinaryStream();

    qint64 Length() const;
    QByteArray Read(qint64 count);
    void Write(QByteArray const& data);
    // Closing a created file puts it in place; a created stream dropped
    // without Close leaves the old file.
    void Close();

private:
    BinaryStream() = default;
    std::unique_ptr<QFile> input_;
    std::unique_ptr<FileSink> output_;
};

// Reading a whole file as UTF-8 text.
class TextInputStream {
public:
    static std::unique_ptr<TextInputStream> Open(std::shared_ptr<FolderItem> const& file);
    ~TextInputStream();

    QString ReadAll();
    void Close();

private:
    TextInputStream() = default;
    std::unique_ptr<QFile> input_;
};

// Writing UTF-8 text: Create makes a new file that replaces an old one on
// Close; Open appends to an existing file.
class TextOutputStream {
public:
    // With ownerOnly the new file can be read and written by its owner only,
    // from its first byte on, whatever the old file allowed.
    static std::unique_ptr<TextOutputStream> Create(std::shared_ptr<FolderItem> const& file, bool overwrite = true,
                                                    bool ownerOnly = false);
    static std::unique_ptr<TextOutputStream> Open(std::shared_ptr<FolderItem> const& file);
    ~TextOutputStream();

    void Write(QString const& text);
    void Close();

private:
    explicit TextOutputStream(std::unique_ptr<FileSink> sink);
    std::unique_ptr<FileSink> sink_;
};

} // namespace ravik
