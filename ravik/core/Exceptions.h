#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

namespace ravik {

// The framework's exception: an error number, a message and the call stack of
// the place where it was raised. Application failures are these exceptions or
// subclasses of them; callers tell the kinds apart by class.
class RuntimeException : public std::exception {
public:
    explicit RuntimeException(QString message = {}, int errorNumber = 0);
    ~RuntimeException() override;

    int ErrorNumber() const { return errorNumber_; }
    QString const& Message() const { return message_; }

    // One text per frame, innermost first. The frames are recorded when the
    // exception is made and turned into text only when asked for.
    QStringList Stack() const;
    // Replaces the recorded frames, for exceptions carried over from elsewhere.
    void SetStack(QStringList frames);

    char const* what() const noexcept override;

private:
    QString message_;
    int errorNumber_;
    QByteArray what_;
    std::vector<void*> frames_;
    mutable QStringList stackText_;
    mutable bool stackResolved_ = false;
};

#define RAVIK_EXCEPTION(Name, Base)                        \
    class Name : public Base {                             \
    public:                                                \
        using Base::Base;                                  \
    };

RAVIK_EXCEPTION(TypeMismatchException, RuntimeException)
RAVIK_EXCEPTION(EndException, RuntimeException)
RAVIK_EXCEPTION(NilObjectException, RuntimeException)
RAVIK_EXCEPTION(OutOfMemoryException, RuntimeException)
RAVIK_EXCEPTION(OLEException, RuntimeException)
RAVIK_EXCEPTION(OutOfBoundsException, RuntimeException)
RAVIK_EXCEPTION(IllegalCastException, RuntimeException)
RAVIK_EXCEPTION(RegExException, RuntimeException)
RAVIK_EXCEPTION(RegExSearchPatternException, RegExException)
RAVIK_EXCEPTION(StackOverflowException, RuntimeException)
RAVIK_EXCEPTION(ShellNotRunningException, RuntimeException)
RAVIK_EXCEPTION(KeyNotFoundException, RuntimeException)
RAVIK_EXCEPTION(InvalidParentException, RuntimeException)
RAVIK_EXCEPTION(ThreadAlreadyRunningException, RuntimeException)
RAVIK_EXCEPTION(ThreadEndException, RuntimeException)
RAVIK_EXCEPTION(UnsupportedFormatException, RuntimeException)
RAVIK_EXCEPTION(XMLException, RuntimeException)
RAVIK_EXCEPTION(IOException, RuntimeException)
RAVIK_EXCEPTION(JSONException, RuntimeException)

#undef RAVIK_EXCEPTION

} // namespace ravik
