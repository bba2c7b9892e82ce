#include "engine/value/LogBuffer.h"

#include <algorithm>

namespace qv2core {

protStringBuffer::Access::Access(protStringBuffer& buffer) : buffer_(buffer)
{
    std::thread::id self = std::this_thread::get_id();
    if (buffer_.owner_.load() == self) {
        granted_ = true;
        return;
    }
    if (!buffer_.lock_.try_lock_for(LockTimeout))
        return;
    buffer_.owner_.store(self);
    granted_ = locked_ = true;
}

protStringBuffer::Access::~Access()
{
    if (!locked_)
        return;
    buffer_.owner_.store(std::thread::id());
    buffer_.lock_.unlock();
}

std::size_t protStringBuffer::size()
{
    Access access(*this);
    return access.granted() ? text_.size() : 0;
}

std::string protStringBuffer::str()
{
    Access access(*this);
    if (!access.granted())
        return NoLockText;
    std::string drained;
    drained.swap(text_);
    return drained;
}

std::basic_streambuf<char>* protStringBuffer::setbuf(char*, std::streamsize)
{
    return this;
}

protStringBuffer::pos_type protStringBuffer::seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode)
{
    return pos_type(off_type(-1));
}

protStringBuffer::pos_type protStringBuffer::seekpos(pos_type, std::ios_base::openmode)
{
    return pos_type(off_type(-1));
}

int protStringBuffer::sync()
{
    return 0;
}

std::streamsize protStringBuffer::xsgetn(char* destination, std::streamsize count)
{
    Access access(*this);
    if (!access.granted() || count <= 0)
        return 0;
    std::size_t moved = std::min(text_.size(), static_cast<std::size_t>(count));
    text_.copy(destination, moved);
    text_.erase(0, moved);
    return static_cast<std::streamsize>(moved);
}

protStringBuffer::int_type protStringBuffer::underflow()
{
    return traits_type::eof();
}

protStringBuffer::int_type protStringBuffer::uflow()
{
    return traits_type::eof();
}

protStringBuffer::int_type protStringBuffer::pbackfail(int_type)
{
    return traits_type::eof();
}

std::streamsize protStringBuffer::xsputn(char const* source, std::streamsize count)
{
    Access access(*this);
    if (!access.granted())
        return 0;
    if (count <= 0)
        return 0;
    if (text_.size() + static_cast<std::size_t>(count) <= Limit)
        text_.append(source, static_cast<std::size_t>(count));
    else
        text_ = OverflowText;
    return count;
}

protStringBuffer::int_type protStringBuffer::overflow(int_type c)
{
    // End-of-file asks for a flush, and there is nothing to flush.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    Access access(*this);
    if (!access.granted())
        return traits_type::eof();
    if (text_.size() < Limit)
        text_.push_back(traits_type::to_char_type(c));
    else
        text_ = OverflowText;
    return c;
}

namespace putils {

protStringBuffer& myBuf = *new protStringBuffer;

} // namespace putils

} // namespace qv2core
