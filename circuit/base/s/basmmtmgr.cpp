/*
 * Keeps two process-wide holders, each with one Qdh_TagManager pointer, created on the first
 * Instance() call and never deleted. Both setters go through hold_once, so a holder keeps its
 * first manager until mm_empty_tagmgr_holders clears the two together.
 */
#include "basmmtmgr.h"

#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmtmgr";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmtmgr_msg_init;

// Stores mgr in an empty holder; a different manager where one is held is fatal.
static void hold_once(Qdh_TagManager*& held, Qdh_TagManager* mgr, const char* view) {
    // Setting the same manager again passes, but null over a held manager counts as a different
    // one and is fatal.
    if (held && held != mgr)
        KOR_MSG->issueFatal(2, "Cannot set %s tag manager more than once.\n", view);
    held = mgr;
}

Kl_MAPEXP_tagmgr* Kl_MAPEXP_tagmgr::Instance() {
    static Kl_MAPEXP_tagmgr* instance = new Kl_MAPEXP_tagmgr;
    return instance;
}

void Kl_MAPEXP_tagmgr::set_tagmgr(Qdh_TagManager* mgr) {
    hold_once(tagmgr_, mgr, "MAPEXPANDED");
}

Kl_FRAGCOV_tagmgr* Kl_FRAGCOV_tagmgr::Instance() {
    static Kl_FRAGCOV_tagmgr* instance = new Kl_FRAGCOV_tagmgr;
    return instance;
}

void Kl_FRAGCOV_tagmgr::set_tagmgr(Qdh_TagManager* mgr) {
    hold_once(tagmgr_, mgr, "FRAGCOVANDED");
}

// Clears the pointers without deleting the managers; after this set_tagmgr accepts a different
// manager again.
void mm_empty_tagmgr_holders() {
    Kl_MAPEXP_tagmgr::Instance()->tagmgr_ = nullptr;
    Kl_FRAGCOV_tagmgr::Instance()->tagmgr_ = nullptr;
}
