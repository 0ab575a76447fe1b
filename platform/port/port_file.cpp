#include "port/port_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// rename(2) cannot cross file systems: copy, then remove the original.
bool move_by_copy(const char* from, const char* to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        return false;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    return fs::remove(from, ec);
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

bool Port_File::close(UT_STREAM* stream) {
    return stream && stream->close_file();
}

bool Port_File::rename(const char* from, const char* to) {
    if (!from || !to)
        return false;
    if (std::rename(from, to) == 0)
        return true;
    return errno == EXDEV && move_by_copy(from, to);
}

Port_FileInit::Port_FileInit() {}
