// File-system access: tests on files, binding named files to streams, moving files.
#pragma once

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
    // Flushes and closes the stream's file; false when a write failed.
    static bool close(UT_STREAM* stream);
    // Moves a file, also across file systems; false on failure.
    static bool rename(const char* from, const char* to);
};

// Constructed first by units that use files; nothing to set up.
class Port_FileInit {
public:
    Port_FileInit();
};
