/*
 * Opens a database file for reading and passes both the database and its transaction out through
 * reference parameters. The conversions to and from the netlist model share one helper that issues
 * an error naming the call and the file, after which they return null or false.
 */
#include "qdh/qdh_fileconv.h"

#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit qdh_fileconv_msg_init;

namespace {

void refuse(const char* call, const char* file) {
    QDM_MSG("qdh")->issueError("%s of \"%s\": not supported by the stand-in.\n", call,
                               file ? file : "");
}

} // namespace

void Qdh_FileConv::ReadAsQdm(const char* file, Qdm*& qdm, Qdm_Txn*& txn, bool) {
    // Cleared first, so that the failure return below leaves two nulls and no stale pointers.
    qdm = nullptr;
    txn = nullptr;
    Qdm* db = new Qdm(file, "Qdh_FileConv", "1", false);
    // A missing file never reaches Open. On either failure the database is deleted here, because
    // the caller gets no pointer to it.
    if (!db->Exists(file) || !db->Open(file, file)) {
        delete db;
        return;
    }
    db->SetReadOnly(true);
    qdm = db;
    txn = new Qdm_Txn(db, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
}

LN_DESIGN* Qdh_FileConv::ReadDesignAsLnd(const char* file, bool) {
    refuse("ReadDesignAsLnd", file);
    return nullptr;
}

LN_DESIGN* Qdh_FileConv::FastReadDesignAsLnd(const char* file) {
    refuse("FastReadDesignAsLnd", file);
    return nullptr;
}

LN_LIBRARY* Qdh_FileConv::ReadLibraryAsLnd(const char* file) {
    refuse("ReadLibraryAsLnd", file);
    return nullptr;
}

void Qdh_FileConv::CloseLnd(LN_DESIGN*) {}

bool Qdh_FileConv::WriteAsQdm(const char* file, LN_DESIGN*) {
    refuse("WriteAsQdm", file);
    return false;
}

bool Qdh_FileConv::WriteAsQdm(const char* file, LN_LIBRARY*) {
    refuse("WriteAsQdm", file);
    return false;
}
