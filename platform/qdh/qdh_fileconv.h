// File conversion: design-database files opened for reading, and the
// conversions to and from the logical-netlist model, which the stand-in refuses.
#pragma once

#include "qdm/qdm.h"

class LN_DESIGN;
class LN_LIBRARY;

class Qdh_FileConv {
public:
    // Opens the file read-only and hands back the database and a transaction on
    // it; both are null for a missing or malformed file (an error message first
    // for a malformed one). The caller owns both.
    static void ReadAsQdm(const char* file, Qdm*& qdm, Qdm_Txn*& txn, bool);

    // Not supported by the stand-in: an error message, then null or false.
    static LN_DESIGN* ReadDesignAsLnd(const char* file, bool);
    static LN_DESIGN* FastReadDesignAsLnd(const char* file);
    static LN_LIBRARY* ReadLibraryAsLnd(const char* file);
    static void CloseLnd(LN_DESIGN* design);
    static bool WriteAsQdm(const char* file, LN_DESIGN* design);
    static bool WriteAsQdm(const char* file, LN_LIBRARY* library);
};
