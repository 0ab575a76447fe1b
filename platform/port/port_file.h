// File-system access: tests on files, binding named files to streams, moving files.
#pragma once

#include <string>

class UT_STREAM;

class Port_File {
public:
    static bool exist(const char* file);
    static bool canread(const char* file);
    // An existing writable file, or one that can be created.
    static bool canwrite(const char* file);
    // Binds the named file to an unbound stream, opened with the stream's
    // access; false for a null name, a directory or a file that cannot be
    // opened. The mode is kept for the callers' sake: every file is opened as
    // a plain byte file.
    static bool open(const char* file, UT_STREAM* stream, signed char mode);
    // Binds a writing stream for a whole-file write (below): a NEW_FILE stream
    // writes a temporary file that close() puts in the file's place; an APPEND
    // stream writes the file itself, and close() cuts a failed write back off,
    // so that the file keeps its earlier text whole.
    static bool open_whole(const char* file, UT_STREAM* stream);
    // Flushes and closes the stream's file; false when a write failed. A
    // whole-file write is put in place only when every write succeeded.
    static bool close(UT_STREAM* stream);
    // Moves a file, also across file systems; false on failure.
    static bool rename(const char* from, const char* to);
    // Whether both names are one file once resolved (links, "..", the current
    // folder); neither need exist. False for a null name or one that cannot be
    // resolved.
    static bool is_same_file(const char* a, const char* b);

    // Whole-file writing: a file is written to a temporary file in its folder,
    // which takes its place only once everything was written, so that no failed
    // write, crash or full disk leaves a cut-short file where a good one was.
    // begin_write gives a descriptor open for writing on the temporary file
    // (named in *temp; the file's permissions, or those of a new file), or -1
    // with errno set. A file that exists and is no regular file (a device, a
    // pipe) is written in place: *temp is then empty.
    static int begin_write(const char* file, std::string* temp);
    // After the descriptor was closed: puts the temporary file in the file's
    // place when `written`, else removes it. True when the file is in place.
    static bool end_write(const std::string& temp, const char* file, bool written);

    // For a handler of a terminating signal, and safe there: removes the temporary
    // file of every whole-file write under way, so that an interrupted run leaves
    // none behind. The handler is to end the process: the writes are not told.
    static void abandon_writes();
    // How many whole-file writes have put their file in place so far. Safe in a
    // signal handler, which never sees a file in place that this does not count.
    static long get_finished_writes();
};

// Constructed first by units that use files; nothing to set up.
class Port_FileInit {
public:
    Port_FileInit();
};
