// The file format of the design database: a JSON reader and a canonical writer.
#pragma once

#include <memory>
#include <string>

class Qdm;
class Qdm_Qdm;

// Reads a whole database for qdm; null with the error text (the file and the
// line and column, or the JSON pointer, of the first problem) on failure.
std::unique_ptr<Qdm_Qdm> qdm_read_file(Qdm* qdm, const char* file, std::string* error);
std::unique_ptr<Qdm_Qdm> qdm_read_text(Qdm* qdm, std::string text, const char* name,
                                       std::string* error);

// Writes the canonical text; to a file through a temporary file and a rename,
// so that a failed save leaves the old file intact.
bool qdm_write_text(const Qdm_Qdm* native, std::string* out, std::string* error);
bool qdm_write_file(const Qdm_Qdm* native, const char* file, std::string* error);
