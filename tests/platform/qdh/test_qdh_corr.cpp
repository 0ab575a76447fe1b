// Correlation of a logical and a physical view: blocks, trashcans, pins,
// inversions and network merges, and their life in the file.
#include <gtest/gtest.h>

#include "qdh/qdh_mapcorr.h"
#include "qdm/qdm_builder.h"
#include "qdm/qdm_io.h"

namespace {

// A logical view with buffers u1 and u2 and a physical view with the frag f1.
struct Pair {
    // Members are initialised in the order declared and each uses earlier ones, so the order must
    // stay. The order of creation also fixes the positions the tests rely on: u1 before u2,
    // network a before y.
    Qdm_Builder b;
    Qdm_Design* design = b.design("m");
    Qdm_View* logical = b.view(design, "MAPEXPANDED");
    Qdm_Block* ltop = b.top(logical, "m");
    Qdm_Block* u1 = b.prim(ltop, "u1", 0, 1, 1);
    Qdm_Block* u2 = b.prim(ltop, "u2", 0, 1, 2);
    Qdm_Signal* la = b.signal(ltop, "a", {u1->GetPin(0), u2->GetPin(0)});
    Qdm_Signal* ly = b.signal(ltop, "y", {u1->GetPin(1)});
    Qdm_View* physical = b.view(design, "FRAGCOVERED");
    Qdm_Block* ptop = b.top(physical, "m");
    Qdm_Block* f1 = b.prim(ptop, "f1", 0, 1);
};

// Lists the member blocks by name in the order the iterator yields them, so comparisons check
// order too.
std::vector<std::string> members(const Qdh_MapCorrBlock* cblock) {
    std::vector<std::string> names;
    Qdm_BlockItr it = cblock->GetChildItr();
    while (Qdm_Block* block = it.Next())
        names.push_back(block->GetName());
    return names;
}

} // namespace

TEST(QdhCorr, BlocksTrashcansPinsAndMerges) {
    Pair p;
    Qdh_MapCorr corr(p.logical, p.physical);
    Qdh_MapCorrBlock* cb = corr.CreateCorrBlock(p.f1);
    // Creating is find-or-create: a second call for the same physical block returns the same
    // record. The Get calls below only look up and return null when there is none.
    EXPECT_EQ(corr.CreateCorrBlock(p.f1), cb);
    EXPECT_EQ(corr.GetCorrBlock(p.f1), cb);
    EXPECT_EQ(corr.GetCorrBlock(p.ptop), nullptr);
    EXPECT_EQ(cb->GetParent(), p.f1);
    cb->AddChild(p.u2);
    cb->AddChild(p.u1);
    // Adding u2 again changes nothing. The members keep the order in which they were first added,
    // u2 then u1, not the order of the blocks in the view.
    cb->AddChild(p.u2);
    EXPECT_EQ(members(cb), (std::vector<std::string>{"u2", "u1"}));

    // A trashcan makes its block under the physical top block, with TYPE.
    EXPECT_EQ(corr.GetCorrTrashcan(Qdh_MapCorrBlock::CLIPPED), nullptr);
    Qdh_MapCorrBlock* can = corr.CreateCorrTrashcan(Qdh_MapCorrBlock::CLIPPED);
    EXPECT_EQ(corr.CreateCorrTrashcan(Qdh_MapCorrBlock::CLIPPED), can);
    EXPECT_EQ(corr.GetCorrTrashcan(Qdh_MapCorrBlock::CLIPPED), can);
    // Each type has a trashcan of its own, so having made CLIPPED does not bring REMOVED into
    // being.
    EXPECT_EQ(corr.GetCorrTrashcan(Qdh_MapCorrBlock::REMOVED), nullptr);
    EXPECT_STREQ(can->GetParent()->GetName(), "CLIPPED");
    EXPECT_EQ(can->GetParent()->GetParentBlock(), p.ptop);
    EXPECT_STREQ(can->GetParent()->GetPropertyByName("TYPE")->GetStringValue(), "CLIPPED");

    // Pins: both directions, first claim, inversion through the owning correlation.
    Qdm_Pin* phys_in = p.f1->GetPin(0);
    Qdm_Pin* log_in = p.u1->GetPin(0);
    EXPECT_EQ(corr.GetCorrPin(phys_in), nullptr);
    EXPECT_EQ(corr.GetCorrPin(log_in), nullptr);
    Qdh_MapCorrPin* cp = corr.CreateCorrPin(phys_in);
    EXPECT_EQ(corr.CreateCorrPin(phys_in), cp);
    cp->AddChild(log_in);
    cp->AddChild(p.u2->GetPin(0));
    EXPECT_EQ(corr.GetCorrPin(phys_in), cp);
    // The lookup works from either side: the physical pin and the logical pin added to it lead to
    // the same record.
    EXPECT_EQ(corr.GetCorrPin(log_in), cp);
    EXPECT_EQ(cp->GetParent(), phys_in);
    EXPECT_EQ(cp->GetChild(1), p.u2->GetPin(0));
    // The correlation block comes from the block that owns the physical pin, here f1. It is null
    // when f1 has none, so the test stops here before using it.
    ASSERT_EQ(cp->GetCorr(), cb);
    // Inversion is kept in the correlation block per logical pin, so marking u1's pin leaves u2's
    // alone. The pin's block must already be a member, as u1 is.
    cp->GetCorr()->SetInverted(log_in);
    EXPECT_TRUE(cb->IsInverted(log_in));
    EXPECT_FALSE(cb->IsInverted(p.u2->GetPin(0)));

    // Merges are ordered pairs, recorded once.
    Qdm_Network* a = p.la->GetNetwork();
    Qdm_Network* y = p.ly->GetNetwork();
    corr.AddNetworkMerge(a, y, false);
    // The pair (a, y) is already there, so a different flag adds no second record and the count
    // below stays 1. The reverse pair (y, a) would be a separate one.
    corr.AddNetworkMerge(a, y, true);
    EXPECT_TRUE(corr.AreNetworksMerged(a, y));
    EXPECT_FALSE(corr.AreNetworksMerged(y, a));
    EXPECT_EQ(p.b.get_qdm()->GetNativeQdm()->find_corr(p.logical, p.physical)->merges().size(), 1u);
}

TEST(QdhCorr, TheRecordOutlivesItsHandleAndSurvivesSaveAndLoad) {
    Pair p;
    {
        // The handle lives only in this inner scope. What is written afterwards therefore has to
        // come from the database itself, not from the handle.
        Qdh_MapCorr corr(p.logical, p.physical);
        corr.CreateCorrBlock(p.f1)->AddChild(p.u1);
        corr.CreateCorrTrashcan(Qdh_MapCorrBlock::REMOVED)->AddChild(p.u2);
        Qdh_MapCorrPin* cp = corr.CreateCorrPin(p.f1->GetPin(1));
        cp->AddChild(p.u1->GetPin(1));
        cp->GetCorr()->SetInverted(p.u1->GetPin(1));
        // The merge is entered as y, then a, against the order in which the networks were made, so
        // the check after loading also shows that the direction was kept.
        corr.AddNetworkMerge(p.ly->GetNetwork(), p.la->GetNetwork(), true);
    }
    std::string text, error;
    ASSERT_TRUE(qdm_write_text(p.b.get_qdm()->GetNativeQdm(), &text, &error));
    Qdm* again = Qdm_Builder::FromJson(text.c_str());
    ASSERT_NE(again, nullptr);
    Qdm_Design* d = again->GetNativeQdm()->GetDesignItr().Next();
    Qdm_View* logical = d->GetViewByName("MAPEXPANDED");
    Qdm_View* physical = d->GetViewByName("FRAGCOVERED");
    Qdh_MapCorr corr(logical, physical);
    // f1 was made first under the physical top block. The REMOVED trashcan added its own block
    // there later, so index 0 is still f1.
    Qdm_Block* f1 = physical->GetBlock()->blocks()[0];
    EXPECT_EQ(members(corr.GetCorrBlock(f1)), (std::vector<std::string>{"u1"}));
    EXPECT_EQ(members(corr.GetCorrTrashcan(Qdh_MapCorrBlock::REMOVED)),
              (std::vector<std::string>{"u2"}));
    Qdm_Pin* log_out = logical->GetBlock()->blocks()[0]->GetPin(1);
    Qdh_MapCorrPin* cp = corr.GetCorrPin(log_out);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->GetParent(), f1->GetPin(1));
    EXPECT_TRUE(corr.GetCorrBlock(f1)->IsInverted(log_out));
    // The networks come back in the order they were made: the first is a, the second y.
    Qdm_NetworkItr nets = logical->GetNetworkItr();
    Qdm_Network* a = nets.Next();
    Qdm_Network* y = nets.Next();
    EXPECT_TRUE(corr.AreNetworksMerged(y, a));
    std::string text2;
    ASSERT_TRUE(qdm_write_text(again->GetNativeQdm(), &text2, &error));
    // Writing the loaded database must give the same text, which covers details that the lookups
    // above do not ask about.
    EXPECT_EQ(text2, text);
    delete again;
}

TEST(QdhCorr, Misuses) {
    Pair p;
    Qdh_MapCorr corr(p.logical, p.physical);
    Qdh_MapCorrPin* cp = corr.CreateCorrPin(p.f1->GetPin(0));
    cp->AddChild(p.u1->GetPin(0));
    EXPECT_EQ(cp->GetCorr(), nullptr); // no correlation block for f1 yet
    Qdh_MapCorrBlock* cb = corr.CreateCorrBlock(p.f1);
    // The correlation block has no members yet, so a pin of u2 cannot be marked. Each EXPECT_EXIT
    // runs its statement in a child process, which must end with code 3, so the objects here stay
    // usable for the next check.
    EXPECT_EXIT(cb->SetInverted(p.u2->GetPin(0)), ::testing::ExitedWithCode(3),
                "pin \"u2.I0\" is not a member");
    Qdh_MapCorrPin* other = corr.CreateCorrPin(p.f1->GetPin(1));
    // A logical pin belongs to one correlation pin at most: u1's pin 0 was claimed through f1's
    // pin 0 above, so f1's pin 1 cannot take it as well.
    EXPECT_EXIT(other->AddChild(p.u1->GetPin(0)), ::testing::ExitedWithCode(3),
                "already a member of the correlation pin of pin \"f1.I0\"");
    EXPECT_EXIT(cb->AddChild(p.f1), ::testing::ExitedWithCode(3),
                "is not a block of the logical view \"MAPEXPANDED\"");
    // A second builder owns a second database, so its view can never pair with one from the first.
    Qdm_Builder other_db;
    Qdm_View* foreign = other_db.view(other_db.design("x"), "V");
    EXPECT_EXIT(Qdh_MapCorr(p.logical, foreign), ::testing::ExitedWithCode(3),
                "are not views of one database");
    Qdm_View* bare = p.b.view(p.design, "BARE");
    // A view without a top block is accepted by the constructor. The failure comes only with the
    // trashcan, whose block needs the physical top block as its parent.
    EXPECT_EXIT(Qdh_MapCorr(p.logical, bare).CreateCorrTrashcan(Qdh_MapCorrBlock::CONSTANT),
                ::testing::ExitedWithCode(3), "physical view \"BARE\" has no top block");
}
