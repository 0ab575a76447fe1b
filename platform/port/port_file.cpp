#include "port/port_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ut/ut_stream.h"

namespace {

bool is_dir(const char* file) {
    struct stat st;
    return ::stat(file, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parent_dir(const char* file) {
    std::string path(file);
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write replaces: through a symbolic link, the file it names, so
// that the link stays a link.
std::string write_target(const char* file) {
    struct stat st;
    char resolved[PATH_MAX];
    if (::lstat(file, &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(file, resolved))
        return resolved;
    return file;
}

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool copy_into(int in, int out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!write_all(out, buf, n))
            return false;
    }
}

// The temporary files of the whole-file writes under way, and how many writes put
// their file in place. Both change only while every signal is blocked, so that
// abandon_writes, in a signal handler, never sees a change half made: a temporary
// file is listed from the moment it exists until it is renamed or removed. The list
// is made on first use and never freed, since a handler may run at any time.
std::vector<std::string>* writes_under_way = nullptr;
volatile std::sig_atomic_t finished_writes = 0;

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        ::sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsBlocked() {
        int err = errno;
        ::sigprocmask(SIG_SETMASK, &old_, nullptr);
        errno = err;
    }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t old_;
};

// A new temporary file beside the target, listed as under way; -1 with errno set.
int make_temp(const std::string& target, std::string* temp) {
    std::string name = target + ".XXXXXX";
    SignalsBlocked blocked;
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!writes_under_way)
        writes_under_way = new std::vector<std::string>;
    writes_under_way->push_back(name);
    *temp = name;
    return fd;
}

// Puts the temporary file in the file's place, or removes it; either way it is no
// longer under way.
bool finish_temp(const std::string& temp, const char* file, bool written) {
    SignalsBlocked blocked;
    bool placed = written && file && std::rename(temp.c_str(), write_target(file).c_str()) == 0;
    int err = errno;
    if (!placed)
        ::unlink(temp.c_str());
    else
        finished_writes = finished_writes + 1;
    if (writes_under_way)
        std::erase(*writes_under_way, temp);
    errno = err;
    return placed;
}

// rename(2) cannot cross file systems: copy whole, then remove the original.
bool move_by_copy(const char* from, const char* to) {
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::string temp;
    int out = Port_File::begin_write(to, &temp);
    bool ok = out >= 0 && copy_into(in, out);
    ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ok = out >= 0 && Port_File::end_write(temp, to, ok);
    return ok && ::unlink(from) == 0;
}

} // namespace

bool Port_File::exist(const char* file) {
    struct stat st;
    return file && ::stat(file, &st) == 0;
}

// Only a regular file: a directory, FIFO or device is no file to read a design from.
bool Port_File::canread(const char* file) {
    struct stat st;
    return file && ::stat(file, &st) == 0 && S_ISREG(st.st_mode) && ::access(file, R_OK) == 0;
}

bool Port_File::canwrite(const char* file) {
    if (!file || *file == '\0')
        return false;
    if (exist(file))
        return ::access(file, W_OK) == 0 && !is_dir(file);
    return ::access(parent_dir(file).c_str(), W_OK | X_OK) == 0;
}

bool Port_File::open(const char* file, UT_STREAM* stream, signed char) {
    return stream && stream->bind_file(file);
}

bool Port_File::open_whole(const char* file, UT_STREAM* stream) {
    if (!file || !stream || stream->is_bound())
        return false;
    if (stream->get_access() == UT_STREAM::APPEND) {
        struct stat st;
        if (!stream->bind_file(file))
            return false;
        stream->append_start_ = ::fstat(stream->fd_, &st) == 0 ? st.st_size : -1;
        return true;
    }
    if (stream->get_access() != UT_STREAM::NEW_FILE)
        return false;
    std::string temp;
    int fd = begin_write(file, &temp);
    if (fd < 0 || !stream->bind_fd(fd))
        return end_write(temp, file, false);
    stream->temp_ = temp;
    stream->target_ = file;
    return true;
}

bool Port_File::close(UT_STREAM* stream) {
    if (!stream)
        return false;
    // An append cut short gives the file back its earlier length.
    if (stream->append_start_ >= 0 && stream->is_bound() && !stream->flush())
        (void)!::ftruncate(stream->fd_, stream->append_start_);
    stream->append_start_ = -1;
    bool ok = stream->close_file();
    if (stream->temp_.empty())
        return ok;
    ok = end_write(stream->temp_, stream->target_.c_str(), ok);
    stream->temp_.clear();
    return ok;
}

bool Port_File::rename(const char* from, const char* to) {
    if (!from || !to)
        return false;
    if (std::rename(from, to) == 0)
        return true;
    return errno == EXDEV && move_by_copy(from, to);
}

bool Port_File::is_same_file(const char* a, const char* b) {
    if (!a || !b)
        return false;
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

int Port_File::begin_write(const char* file, std::string* temp) {
    temp->clear();
    if (!file || *file == '\0') {
        errno = ENOENT;
        return -1;
    }
    const std::string target = write_target(file);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (exists && !S_ISREG(st.st_mode))
        return ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    // A file the user may not write stays refused, although the folder would allow a rename.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return -1;
    int fd = make_temp(target, temp);
    if (fd >= 0)
        ::fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode());
    return fd;
}

bool Port_File::end_write(const std::string& temp, const char* file, bool written) {
    if (temp.empty())
        return written;
    return finish_temp(temp, file, written);
}

void Port_File::abandon_writes() {
    if (!writes_under_way)
        return;
    for (const std::string& temp : *writes_under_way)
        ::unlink(temp.c_str());
}

long Port_File::get_finished_writes() {
    return finished_writes;
}

Port_FileInit::Port_FileInit() {}
