/*
 * Reads files through a QFile and writes them through a FileSink, around which the stream classes
 * are thin wrappers. A created file goes into a QSaveFile, whose temporary file replaces the
 * target on commit; an appended one goes straight into a QFile. Writers have to call Close, since
 * only there is a created file put in place and a late write error reported. Failures surface as
 * IOException carrying the errno value.
 */
#include "ravik/core/Streams.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>

namespace ravik {

// Where an output stream writes. A created file is written beside its place
// and takes the place of the old one only when the stream is closed, so a
// failed or abandoned write leaves the old file as it was. An appending
// stream writes into the existing file.
class FileSink {
public:
    static std::unique_ptr<FileSink> create(FolderItem const& file, bool overwrite, bool ownerOnly = false);
    static std::unique_ptr<FileSink> append(FolderItem const& file);
    ~FileSink();

    void write(QByteArray const& bytes);
    // Commits a created file; throws IOException when that fails.
    void close();

private:
    // With atomic set, device must be a QSaveFile: close and the destructor cast to it on the
    // strength of this flag alone.
    FileSink(std::unique_ptr<QFileDevice> device, QString path, bool atomic);

    std::unique_ptr<QFileDevice> device_;
    QString path_;
    bool atomic_;
    bool closed_ = false;
};

namespace {

// Falls back to EIO when errno was not set, so the exception does not carry 0 as its error number.
[[noreturn]] void fail(QString const& what, QString const& path, QFileDevice const& device, int error)
{
    throw IOException(QStringLiteral("%1 \"%2\": %3").arg(what, path, device.errorString()), error != 0 ? error : EIO);
}

// The reference is valid only as long as the caller's shared_ptr keeps the item.
FolderItem const& present(std::shared_ptr<FolderItem> const& file)
{
    if (!file)
        throw NilObjectException(QStringLiteral("no file given"));
    return *file;
}

std::unique_ptr<QFile> openForReading(FolderItem const& file)
{
    auto input = std::make_unique<QFile>(file.NativePath());
    // Cleared before the call, so that a value left by some earlier failure is not reported as the
    // cause; the other operations do the same.
    errno = 0;
    if (!input->open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open"), file.NativePath(), *input, errno);
    return input;
}

} // namespace

FileSink::FileSink(std::unique_ptr<QFileDevice> device, QString path, bool atomic)
    : device_(std::move(device))
    , path_(std::move(path))
    , atomic_(atomic)
{
}

FileSink::~FileSink()
{
    // Reached without close, for instance while an exception unwinds: the temporary file is
    // discarded and the target stays untouched.
    if (!closed_ && atomic_)
        static_cast<QSaveFile*>(device_.get())->cancelWriting();
}

std::unique_ptr<FileSink> FileSink::create(FolderItem const& file, bool overwrite, bool ownerOnly)
{
    if (!overwrite && file.Exists())
        throw IOException(QStringLiteral("\"%1\" exists already").arg(file.NativePath()), EEXIST);
    auto device = std::make_unique<QSaveFile>(file.NativePath());
    errno = 0;
    if (!device->open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot create"), file.NativePath(), *device, errno);
    // The temporary file is narrowed before anything is written into it; the
    // rename on Close keeps its mode.
    if (ownerOnly && ::fchmod(device->handle(), S_IRUSR | S_IWUSR) != 0) {
        // Saved at once, because cancelWriting may change errno.
        int const error = errno;
        device->cancelWriting();
        throw IOException(QStringLiteral("Cannot create \"%1\" for its owner only").arg(file.NativePath()), error);
    }
    return std::unique_ptr<FileSink>(new FileSink(std::move(device), file.NativePath(), true));
}

std::unique_ptr<FileSink> FileSink::append(FolderItem const& file)
{
    auto device = std::make_unique<QFile>(file.NativePath());
    errno = 0;
    if (!device->open(QIODevice::WriteOnly | QIODevice::Append))
        fail(QStringLiteral("Cannot open"), file.NativePath(), *device, errno);
    return std::unique_ptr<FileSink>(new FileSink(std::move(device), file.NativePath(), false));
}

void FileSink::write(QByteArray const& bytes)
{
    if (closed_)
        throw IOException(QStringLiteral("\"%1\" is closed").arg(path_), EBADF);
    errno = 0;
    // A short write counts as a failure too. The device buffers, so a full disk may show up only
    // in close.
    if (device_->write(bytes) != bytes.size())
        fail(QStringLiteral("Cannot write"), path_, *device_, errno);
}

void FileSink::close()
{
    if (closed_)
        return;
    // Set before the commit, so a failed close is final: a second call returns quietly and later
    // writes are refused.
    closed_ = true;
    errno = 0;
    if (atomic_) {
        if (!static_cast<QSaveFile*>(device_.get())->commit())
            fail(QStringLiteral("Cannot write"), path_, *device_, errno);
    } else {
        // Flushed separately because QFile's close returns no result, and an error in writing the
        // last buffered bytes would go unnoticed.
        if (!device_->flush())
            fail(QStringLiteral("Cannot write"), path_, *device_, errno);
        device_->close();
    }
}

std::unique_ptr<BinaryStream> BinaryStream::Open(std::shared_ptr<FolderItem> const& file)
{
    // The constructor is private, which rules out make_unique. If opening throws, the unique_ptr
    // frees the stream.
    std::unique_ptr<BinaryStream> stream(new BinaryStream);
    stream->input_ = openForReading(present(file));
    return stream;
}

std::unique_ptr<BinaryStream> BinaryStream::Create(std::shared_ptr<FolderItem> const& file, bool overwrite)
{
    std::unique_ptr<BinaryStream> stream(new BinaryStream);
    stream->output_ = FileSink::create(present(file), overwrite);
    return stream;
}

// Defined here, where FileSink and QFile are complete types, as deleting through unique_ptr
// requires.
BinaryStream::~BinaryStream() = default;

qint64 BinaryStream::Length() const
{
    // A stream made by Create has no input and reports 0, however much was written.
    return input_ ? input_->size() : 0;
}

QByteArray BinaryStream::Read(qint64 count)
{
    if (!input_)
        throw IOException(QStringLiteral("the stream is not open for reading"), EBADF);
    errno = 0;
    // Returns fewer bytes near the end: on a 10-byte file, Read(8) gives 8 bytes, then 2, then
    // none.
    QByteArray bytes = input_->read(count);
    // A short result alone may just mean the end of the file, so the device's error state decides.
    if (input_->error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read"), input_->fileName(), *input_, errno);
    return bytes;
}

void BinaryStream::Write(QByteArray const& data)
{
    if (!output_)
        throw IOException(QStringLiteral("the stream is not open for writing"), EBADF);
    output_->write(data);
}

void BinaryStream::Close()
{
    // Open sets only input_ and Create only output_, so one of the two branches runs.
    if (output_)
        output_->close();
    if (input_)
        input_->close();
}

std::unique_ptr<TextInputStream> TextInputStream::Open(std::shared_ptr<FolderItem> const& file)
{
    std::unique_ptr<TextInputStream> stream(new TextInputStream);
    stream->input_ = openForReading(present(file));
    return stream;
}

TextInputStream::~TextInputStream() = default;

QString TextInputStream::ReadAll()
{
    errno = 0;
    // Reads from the current position, so a second call yields an empty text.
    QByteArray const bytes = input_->readAll();
    if (input_->error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read"), input_->fileName(), *input_, errno);
    // Bytes that are not valid UTF-8 become replacement characters instead of raising an error.
    return QString::fromUtf8(bytes);
}

void TextInputStream::Close()
{
    input_->close();
}

TextOutputStream::TextOutputStream(std::unique_ptr<FileSink> sink)
    : sink_(std::move(sink))
{
}

TextOutputStream::~TextOutputStream() = default;

std::unique_ptr<TextOutputStream> TextOutputStream::Create(std::shared_ptr<FolderItem> const& file, bool overwrite,
                                                           bool ownerOnly)
{
    return std::unique_ptr<TextOutputStream>(
        new TextOutputStream(FileSink::create(present(file), overwrite, ownerOnly)));
}

std::unique_ptr<TextOutputStream> TextOutputStream::Open(std::shared_ptr<FolderItem> const& file)
{
    return std::unique_ptr<TextOutputStream>(new TextOutputStream(FileSink::append(present(file))));
}

void TextOutputStream::Write(QString const& text)
{
    // Each call is encoded by itself, so both halves of a surrogate pair have to come in the same
    // text.
    sink_->write(text.toUtf8());
}

void TextOutputStream::Close()
{
    // Has to be called for a created file: dropping the stream without it discards everything
    // written.
    sink_->close();
}

} // namespace ravik
