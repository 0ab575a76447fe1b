/*
 * Moves bytes between callers and a descriptor through one buffer per stream, used either for
 * reading or for writing. Reads go through peek, which refills from the descriptor once pos_
 * reaches end_; the token and line readers loop over it and hand the characters to a sink. Writes
 * collect in the buffer until flush, or a block that does not fit, sends them to write_through; on
 * an unowned descriptor 1 stdio does the buffering instead. A failure sets failed_, which stays
 * set until the next bind_fd. A shared list holds each stream from construction to destruction.
 */
#include "ut/ut_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "port/port_msg.h"
#include "ut/ut_assert.h"
#include "ut/ut_str.h"

namespace {

// Used for a zero or negative size. The buffer must not be empty: a read of 0 bytes returns 0,
// which fill takes as end of input.
constexpr int kDefaultBufsize = 4096;

void flush_open_streams(void* streams);

// Every live stream, so that the fatal path can flush them all. Never destroyed:
// streams may outlive static destruction.
std::vector<UT_STREAM*>& open_streams() {
    static std::vector<UT_STREAM*>* streams = [] {
        auto* created = new std::vector<UT_STREAM*>;
        Port_MsgDispatcher::AddFlushCallback(flush_open_streams, created);
        return created;
    }();
    return *streams;
}

void flush_open_streams(void* streams) {
    for (UT_STREAM* stream : *static_cast<std::vector<UT_STREAM*>*>(streams))
        stream->flush();
}

// Streams mostly end in the reverse order of their making: search from the end.
void forget_stream(UT_STREAM* stream) {
    auto& streams = open_streams();
    // base() points one past the match, hence the - 1: with A, B, C in the list and B sought,
    // base() is at C. The stream must be in the list.
    streams.erase(std::find(streams.rbegin(), streams.rend(), stream).base() - 1);
}

} // namespace

UT_STREAM::UT_STREAM(Access access, int bufsize)
    : access_(access), buf_(static_cast<std::size_t>(bufsize > 0 ? bufsize : kDefaultBufsize)) {
    open_streams().push_back(this);
}

UT_STREAM::UT_STREAM(int fd, Access access, int bufsize) : UT_STREAM(access, bufsize) {
    if (fd < 0)
        return;
    fd_ = fd;
    // Needs fd_ set first. ftell also counts bytes still in stdout's own buffer, which lseek would
    // miss.
    if (to_stdout()) {
        origin_ = std::ftell(stdout);
    } else {
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        origin_ = at < 0 ? -1 : static_cast<long>(at);
    }
}

UT_STREAM::~UT_STREAM() {
    if (owned_)
        close_file();
    else if (is_writer())
        flush();
    else
        return_read_ahead();
    // A whole-file write that Port_File::close never confirmed leaves the file as it was.
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    forget_stream(this);
}

bool UT_STREAM::bind_file(const char* file) {
    if (!file || is_bound())
        return false;
    int flags = O_CLOEXEC;
    switch (access_) {
    case READ:
        flags |= O_RDONLY;
        break;
    case NEW_FILE:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case APPEND:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        return false;
    }
    int fd;
    do
        fd = ::open(file, flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd >= 0 && bind_fd(fd);
}

bool UT_STREAM::bind_fd(int fd) {
    struct stat st;
    // Opening a directory for reading succeeds, so it is caught here; the descriptor is closed
    // because the caller has already given it up.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    owned_ = true;
    origin_ = 0;
    pos_ = end_ = 0;
    eof_ = failed_ = false;
    return true;
}

bool UT_STREAM::close_file() {
    if (!is_bound())
        return false;
    bool ok = flush();
    // close comes first in the expression, so a failed flush does not leave the descriptor open.
    if (owned_)
        ok = ::close(fd_) == 0 && ok;
    else if (!is_writer())
        return_read_ahead();
    fd_ = -1;
    owned_ = false;
    pos_ = end_ = 0;
    return ok;
}

bool UT_STREAM::fill() {
    pos_ = end_ = 0;
    if (!is_bound() || is_writer()) {
        eof_ = true;
        return false;
    }
    ssize_t n;
    do
        n = ::read(fd_, buf_.data(), buf_.size());
    while (n < 0 && errno == EINTR);
    // An error ends the input just as end of file does; only failed_ tells them apart.
    if (n <= 0) {
        failed_ = failed_ || n < 0;
        eof_ = true;
        return false;
    }
    end_ = static_cast<std::size_t>(n);
    return true;
}

bool UT_STREAM::peek(char& c) {
    if (pos_ == end_ && !fill())
        return false;
    c = buf_[pos_];
    return true;
}

void UT_STREAM::skip_space() {
    char c;
    while (peek(c) && UT_STR::IsSpace(c))
        ++pos_;
}

// Delivers the next token's characters to sink until sink refuses one; the
// refused character and the delimiter stay unread.
template <class Sink> std::size_t UT_STREAM::scan_token(Sink sink) {
    skip_space();
    std::size_t n = 0;
    char c;
    // sink comes last because it stores what it accepts: it must not see a space, and a refusal
    // leaves pos_ on the refused character.
    while (peek(c) && !UT_STR::IsSpace(c) && sink(c)) {
        ++pos_;
        ++n;
    }
    return n;
}

// Consumes one line, line end included, handing its characters to sink.
template <class Sink> std::size_t UT_STREAM::scan_line(Sink sink) {
    std::size_t consumed = 0;
    char c;
    while (peek(c)) {
        ++pos_;
        ++consumed;
        if (c == '\n')
            break;
        sink(c);
    }
    return consumed;
}

std::size_t UT_STREAM::readtoken(char* buf, std::size_t size) {
    UT_ASSERT(buf && size >= 2);
    std::size_t n = 0;
    scan_token([&](char c) {
        // With size 4, the token abcdef comes back as abc, then def. Size 1 would refuse every
        // character and look like end of input.
        if (n + 1 >= size)
            return false;
        buf[n++] = c;
        return true;
    });
    buf[n] = '\0';
    return n;
}

std::size_t UT_STREAM::readtoken(std::string& token) {
    token.clear();
    return scan_token([&](char c) {
        token.push_back(c);
        return true;
    });
}

std::size_t UT_STREAM::readline(char* buf, std::size_t size) {
    UT_ASSERT(buf && size >= 1);
    std::size_t n = 0;
    std::size_t consumed = scan_line([&](char c) {
        // Surplus characters are still consumed: with size 4, the line abcdef stores abc and
        // returns 7, line end included.
        if (n + 1 < size)
            buf[n++] = c;
    });
    buf[n] = '\0';
    return consumed;
}

std::size_t UT_STREAM::readline(std::string& line) {
    line.clear();
    return scan_line([&](char c) { line.push_back(c); });
}

bool UT_STREAM::setfoffset(long offset) {
    if (!is_bound() || origin_ < 0 || offset < 0)
        return false;
    if (is_writer() && !flush())
        return false;
    if (to_stdout())
        return std::fseek(stdout, origin_ + offset, SEEK_SET) == 0;
    if (::lseek(fd_, static_cast<off_t>(origin_) + offset, SEEK_SET) < 0)
        return false;
    // The read-ahead came from the old position and must not be delivered at the new one.
    pos_ = end_ = 0;
    eof_ = false;
    return true;
}

bool UT_STREAM::write(const char* data, std::size_t size) {
    if (!is_bound() || !is_writer()) {
        failed_ = true;
        return false;
    }
    if (to_stdout()) {
        if (std::fwrite(data, 1, size, stdout) != size)
            failed_ = true;
        return !failed_;
    }
    // With a 4096-byte buffer holding 4000, a block of 200 forces a flush and is then copied to
    // the start; one of 5000 goes straight to the descriptor after the flush, which keeps the
    // bytes in order.
    if (pos_ + size > buf_.size()) {
        flush();
        if (size >= buf_.size())
            return write_through(data, size);
    }
    std::memcpy(buf_.data() + pos_, data, size);
    pos_ += size;
    return !failed_;
}

bool UT_STREAM::write(const char* text) {
    return text ? write(text, std::strlen(text)) : true;
}

UT_STREAM& UT_STREAM::operator<<(const char* text) {
    write(text);
    return *this;
}

UT_STREAM& UT_STREAM::operator<<(long value) {
    char text[24];
    int n = std::snprintf(text, sizeof text, "%ld", value);
    write(text, static_cast<std::size_t>(n));
    return *this;
}

UT_STREAM& UT_STREAM::operator<<(int value) {
    return *this << static_cast<long>(value);
}

UT_STREAM& UT_STREAM::operator<<(short value) {
    return *this << static_cast<long>(value);
}

bool UT_STREAM::flush() {
    if (!is_bound() || !is_writer())
        return !failed_;
    if (to_stdout()) {
        if (std::fflush(stdout) != 0)
            failed_ = true;
    } else if (pos_ > 0) {
        std::size_t pending = pos_;
        // Cleared whether or not the write succeeds, so failed bytes are not retried and write can
        // count on an empty buffer.
        pos_ = 0;
        write_through(buf_.data(), pending);
    }
    return !failed_;
}

bool UT_STREAM::write_through(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        // The system may take fewer bytes than asked: of 100, 60 may go now and 40 in the next
        // round.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Hands unread read-ahead back to a seekable descriptor that others read after us.
void UT_STREAM::return_read_ahead() {
    // If 4096 bytes were read and 100 delivered, this seeks back 3996, to just after the last
    // delivered byte.
    if (is_bound() && !owned_ && !is_writer() && origin_ >= 0 && end_ > pos_)
        ::lseek(fd_, -static_cast<off_t>(end_ - pos_), SEEK_CUR);
    pos_ = end_ = 0;
}

UT_StreamInit::UT_StreamInit() {
    open_streams();
}
