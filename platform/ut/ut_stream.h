// Buffered byte streams over files and descriptors.
//
// A stream is made with its access and buffer size, either unbound (a file is
// bound to it later with Port_File::open) or on a descriptor it does not own.
// Offsets count from where the stream began: the start of a named file, or
// the descriptor's position when the stream was made. A read stream on a
// seekable descriptor hands its unread read-ahead back when it is destroyed,
// so that the next stream on that descriptor goes on where this one stopped.
// A stream on descriptor 1 writes through C stdio's stdout, so that its
// output and the status messages stay in call order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Port_File;

class UT_STREAM {
public:
    enum Access : signed char {
        READ = 1,     // read
        NEW_FILE = 2, // write; a named file is started afresh (a descriptor is never truncated)
        APPEND = 6,   // write at the end
    };

    UT_STREAM(Access access, int bufsize);
    UT_STREAM(int fd, Access access, int bufsize);
    // Flushes, and closes what it opened.
    virtual ~UT_STREAM();
    UT_STREAM(const UT_STREAM&) = delete;
    UT_STREAM& operator=(const UT_STREAM&) = delete;

    Access get_access() const { return access_; }
    bool is_bound() const { return fd_ >= 0; }

    // Skips white space, then reads up to size - 1 characters of the next token
    // into buf (a longer token comes back in pieces); the character after the
    // token is left unread. Returns the length; 0 (empty buf) at end of input.
    // size must be at least 2, so that every call makes progress.
    std::size_t readtoken(char* buf, std::size_t size);
    std::size_t readtoken(std::string& token);
    // Reads one line into buf without its line end; the part of a line that does
    // not fit in size - 1 characters is discarded. Returns the number of bytes
    // consumed, line end included: an empty line gives 1, end of input 0.
    std::size_t readline(char* buf, std::size_t size);
    std::size_t readline(std::string& line);
    // True once a read found the end of input with nothing left to deliver.
    bool eof() const { return eof_; }
    // Positions the stream (writes pending output first); false when it cannot be positioned.
    bool setfoffset(long offset);

    // Writing; a failed write is remembered and reported by flush and Port_File::close.
    bool write(const char* data, std::size_t size);
    bool write(const char* text);
    bool put(char c) { return write(&c, 1); }
    UT_STREAM& operator<<(const char* text);
    UT_STREAM& operator<<(long value);
    UT_STREAM& operator<<(int value);
    UT_STREAM& operator<<(short value);
    // Writes out what is buffered; false when any write of this binding failed.
    bool flush();

private:
    friend class Port_File;
    bool bind_file(const char* file);
    // Takes an open descriptor as its own; closes it and fails for a directory.
    bool bind_fd(int fd);
    bool close_file();

    bool is_writer() const { return access_ != READ; }
    bool to_stdout() const { return fd_ == 1 && !owned_; }
    bool fill();
    bool peek(char& c);
    void skip_space();
    template <class Sink> std::size_t scan_token(Sink sink);
    template <class Sink> std::size_t scan_line(Sink sink);
    bool write_through(const char* data, std::size_t size);
    void return_read_ahead();

    Access access_;
    int fd_ = -1;
    bool owned_ = false;
    long origin_ = 0; // descriptor position of offset 0; -1 when not seekable
    std::vector<char> buf_;
    std::size_t pos_ = 0; // reading: next byte to deliver; writing: bytes pending
    std::size_t end_ = 0; // reading: end of the read-ahead
    bool eof_ = false;
    bool failed_ = false;
    // A whole-file write (Port_File::open_whole): the temporary file and the
    // file it is to replace, or the length an append starts from.
    std::string temp_;
    std::string target_;
    long append_start_ = -1;
};

// A stream meant for a named file, bound with Port_File::open.
class UT_PTRFILE : public UT_STREAM {
public:
    explicit UT_PTRFILE(Access access, int bufsize = 4096) : UT_STREAM(access, bufsize) {}
};

// Constructed first by units that use streams; makes sure the fatal path
// flushes every open stream.
class UT_StreamInit {
public:
    UT_StreamInit();
};
