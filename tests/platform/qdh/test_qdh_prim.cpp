// The client layer: one client per native object and context, the primitive
// view, and the tag manager.
#include <gtest/gtest.h>

#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "qdm/qdm_builder.h"
#include "qdm/qdm_io.h"

namespace {

// top "chip" (untagged) with pin A; group "grp" (tag 5) holding AND "g" (two
// inputs) and buffer "b"; a signal "x" inside the group from g.O to b.I0.
struct Design {
    // Has to stay the first member: the initializers below run in declaration order and call into
    // this builder.
    Qdm_Builder b;
    Qdm_Design* design = b.design("chip");
    Qdm_View* view = b.view(design, "EXPANDED");
    Qdm_Block* top = b.top(view, "chip");
    Qdm_Pin* a = b.pin(top, "A", Qdm_Pin::PIN_INPUT);
    Qdm_Block* grp = b.block(top, "grp", -1, 5);
    Qdm_Pin* gi = b.pin(grp, "I", Qdm_Pin::PIN_INPUT);
    Qdm_Block* g = b.prim(grp, "g", Qdh_PrimBlock::PRIM_AND, 2);
    Qdm_Block* buf = b.prim(grp, "b", Qdh_PrimBlock::PRIM_BUF, 1);
    // Pin grp.I sits on "a" outside the group and on "i" inside it, so these two signals form one
    // network, while "x" has its own. Pin 1 of g stays unconnected.
    Qdm_Signal* sa = b.signal(top, "a", {a, gi});
    Qdm_Signal* si = b.signal(grp, "i", {gi, g->GetPin(0)});
    Qdm_Signal* sx = b.signal(grp, "x", {g->GetPin(2), buf->GetPin(0)});
};

} // namespace

TEST(QdhClients, SpecializingGivesEveryObjectOneClientForGood) {
    Design d;
    Qdh_PrimContext ctx("Korlib", d.b.get_qdm());
    Qdh_PrimDesign* design = new Qdh_PrimDesign(&ctx, d.design);
    Qdh_PrimView* view = design->SpecializeView(d.view);
    EXPECT_EQ(design->SpecializeView(d.view), view);
    EXPECT_EQ(design->GetViewByName("EXPANDED"), view);
    EXPECT_EQ(design->GetViewByName("PHYSICAL"), nullptr);
    EXPECT_EQ(design->GetNativeQdmDesign(), d.design);
    EXPECT_EQ(view->GetNativeQdmView(), d.view);
    Qdh_PrimBlock* top = view->GetBlock();
    EXPECT_EQ(top, QdmResolve(&ctx, d.top));
    EXPECT_EQ(top->GetParentBlock(), nullptr);
    Qdh_PrimBlock* g = QdmResolve(&ctx, d.g);
    EXPECT_EQ(g->GetParentBlock(), QdmResolve(&ctx, d.grp));
    EXPECT_EQ(QdmResolve(&ctx, d.grp)->GetChildBlock(1), QdmResolve(&ctx, d.buf));
    Qdh_PrimPin* out = g->GetPin(2);
    EXPECT_EQ(out->GetNativeQdmPin(), d.g->GetPin(2));
    EXPECT_EQ(out->GetSignal(), QdmResolve(&ctx, d.sx));
    // g is a primitive with nothing inside, so its output pin has a signal on the outer side only.
    EXPECT_EQ(out->GetChildSignal(), nullptr);
    EXPECT_EQ(out->GetSignal()->GetNetwork(), QdmResolve(&ctx, d.sx->GetNetwork()));
    // "a" and "i" share a network through grp.I, and the signal in the outer block is the one that
    // stands for it.
    EXPECT_EQ(QdmResolve(&ctx, d.sa)->GetNetwork()->GetTopSignal(), QdmResolve(&ctx, d.sa));
    EXPECT_TRUE(QdmResolve(&ctx, d.si)->IsParentPin(QdmResolve(&ctx, d.gi)));
    EXPECT_EQ(view->GetNumNetworks(), 2);
    Qdm_View* null_view = nullptr;
    EXPECT_EQ(QdmResolve(&ctx, null_view), nullptr);
    EXPECT_EQ(Qdm_BridgeN2C::Check(&ctx, d.buf), QdmResolve(&ctx, d.buf));
}

TEST(QdhClients, ContextsAreSeparateAndDieWithTheirDatabase) {
    Design d;
    Qdh_PrimContext one("one", d.b.get_qdm());
    Qdh_PrimContext two("two", d.b.get_qdm());
    EXPECT_NE(QdmResolve(&one, d.g), QdmResolve(&two, d.g));
    EXPECT_EQ(QdmResolve(&one, d.g)->GetContext(), &one);
    // release() takes the database away from the builder, which would otherwise delete it a second
    // time when d goes out of scope.
    delete d.b.release();
    EXPECT_EQ(one.GetQdm(), nullptr);
    EXPECT_EQ(QdmResolve(&one, d.g), nullptr);
}

TEST(QdhClients, ClientsLeaveTheirContextWithTheirHolderOrTheirObject) {
    Design d;
    Qdh_PrimContext one("one", d.b.get_qdm());
    Qdh_PrimContext two("two", d.b.get_qdm());
    Qdh_PrimBlock* buf = QdmResolve(&one, d.buf);
    Qdh_PrimPin* pin2 = QdmResolve(&two, d.a);
    delete QdmResolve(&one, d.g); // the client the object points at
    delete QdmResolve(&two, d.g); // a second context's
    // Deleting a client leaves the native block alone, so resolving it again makes a new client.
    // That one then stays the same on later calls and differs from the one the other context
    // makes.
    Qdh_PrimBlock* again = QdmResolve(&two, d.g);
    EXPECT_EQ(QdmResolve(&two, d.g), again);
    EXPECT_NE(QdmResolve(&one, d.g), again);
    EXPECT_EQ(QdmResolve(&one, d.buf), buf);
    EXPECT_EQ(QdmResolve(&two, d.a), pin2);
    // A view replaced by a new one of its name takes its objects' clients along.
    Port_MsgCapture capture;
    Qdm_View* fresh = Qdm_View::NewView("EXPANDED", d.design, true, false, true);
    // The block, pin and signal pointers in d belong to the replaced view from here on, so the
    // test continues with this new top alone.
    Qdm_Block* top = d.b.top(fresh, "chip");
    EXPECT_EQ(QdmResolve(&two, top)->GetNativeQdmBlock(), top);
    EXPECT_EQ(QdmResolve(&one, top), QdmResolve(&one, top));
    // The database closes while both contexts still hold clients.
    delete d.b.release();
    EXPECT_EQ(QdmResolve(&two, top), nullptr);
}

TEST(QdhClients, AClientOfAnAbsorbedNetworkAnswersTheSurvivor) {
    Design d;
    Qdh_PrimContext ctx("c", d.b.get_qdm());
    Qdm_Block* sub = d.b.block(d.grp, "sub");
    Qdm_Pin* port = d.b.pin(sub, "P", Qdm_Pin::PIN_INPUT);
    Qdm_Signal* inside = Qdm_Signal::NewSignal("p", sub, true, true);
    port->AddSignalInternal(inside, true, true);
    Qdh_PrimNetwork* gone = QdmResolve(&ctx, inside->GetNetwork());
    // The pin now carries "p" inside and "x" outside, which makes them one network. The network of
    // "x" survives, and the client taken before the merge has to answer for it instead of the
    // absorbed one.
    port->AddSignalInternal(d.sx, true, true);
    EXPECT_EQ(gone->GetNativeQdmNetwork(), d.sx->GetNetwork());
    EXPECT_EQ(gone->GetTopSignal(), QdmResolve(&ctx, d.sx));
}

TEST(QdhPrim, TypesPinsByTypeAndTheConstructorOfPrimitives) {
    Design d;
    Qdh_PrimContext ctx("c", d.b.get_qdm());
    Qdh_PrimBlock* g = QdmResolve(&ctx, d.g);
    EXPECT_TRUE(g->IsPrim());
    EXPECT_EQ(g->GetPrimType(), Qdh_PrimBlock::PRIM_AND);
    EXPECT_FALSE(QdmResolve(&ctx, d.grp)->IsPrim());
    EXPECT_EQ(QdmResolve(&ctx, d.grp)->GetPrimType(), Qdh_PrimBlock::PRIM_NONE);
    Qdh_PrimPinPItr inputs = g->GetPinItrByType(Qdh_PrimPin::PIN_DATA);
    EXPECT_EQ(inputs.GetCount(), 2);
    // The postfix operator called by name takes an offset from the current position: with two data
    // pins, 1 gives the second, 0 the first, and 2 runs past the end and gives null.
    EXPECT_EQ(inputs.operator++(1), g->GetPin(1));
    EXPECT_EQ(inputs.operator++(0), g->GetPin(0)); // the iterator does not move
    EXPECT_EQ(inputs.operator++(2), nullptr);
    EXPECT_EQ(g->GetPinByType(Qdh_PrimPin::PIN_OUTPUT), g->GetPin(2));
    EXPECT_EQ(g->GetPinByType(Qdh_PrimPin::PIN_CLOCK), nullptr);

    Qdh_PrimBlock* grp = QdmResolve(&ctx, d.grp);
    // This constructor also builds the native block inside grp and becomes its client, so
    // resolving that block gives "made" back and not a second client.
    Qdh_PrimBlock* made = new Qdh_PrimBlock("g_1", grp, Qdh_PrimBlock::PRIM_OR, 3);
    Qdm_Block* native = made->GetNativeQdmBlock();
    EXPECT_EQ(QdmResolve(&ctx, native), made);
    EXPECT_EQ(native->GetParentBlock(), d.grp);
    EXPECT_EQ(native->GetPrimType(), Qdh_PrimBlock::PRIM_OR);
    EXPECT_EQ(native->get_tag(), 0);
    // Three inputs and the output make four pins. ASSERT and not EXPECT, since the loop below
    // indexes them.
    ASSERT_EQ(native->GetNumPins(), 4);
    for (int i = 0; i < 4; ++i) {
        Qdm_Pin* pin = native->GetPin(i);
        EXPECT_STREQ(pin->GetName(), i < 3 ? ("I" + std::to_string(i)).c_str() : "O");
        EXPECT_EQ(pin->GetDirection(), i < 3 ? Qdm_Pin::PIN_INPUT : Qdm_Pin::PIN_OUTPUT);
        EXPECT_EQ(pin->GetPrimType(), i < 3 ? 0 : 1);
    }
    made->GetPin(1)->SetInverted(true);
    EXPECT_TRUE(native->GetPin(1)->IsInverted());
}

TEST(QdhPrim, CopyPropertiesReplacesThoseOfTheSameName) {
    Design d;
    Qdh_PrimContext ctx("c", d.b.get_qdm());
    d.b.prop(d.gi, "INVERTED");
    d.b.prop(d.gi, "LOC", "P1");
    d.b.prop(d.buf->GetPin(0), "LOC", 7);
    // The pin it is called on receives, the argument gives. Both have LOC, so the integer 7 yields
    // to the string "P1", and INVERTED is added: two properties afterwards, not three.
    QdmResolve(&ctx, d.buf->GetPin(0))->CopyProperties(QdmResolve(&ctx, d.gi));
    EXPECT_STREQ(d.buf->GetPin(0)->GetPropertyByName("LOC")->GetStringValue(), "P1");
    EXPECT_NE(QdmResolve(&ctx, d.buf->GetPin(0))->GetPropertyByName("INVERTED"), nullptr);
    EXPECT_EQ(d.buf->GetPin(0)->GetNumProperties(), 2);
    Qdm_Property::NewPropertyInt32("PRI", 4, QdmResolve(&ctx, d.sx->GetNetwork()), true, true);
    EXPECT_EQ(d.sx->GetNetwork()->GetPropertyByName("PRI")->GetInt32Value(), 4);
}

TEST(QdhTags, SynchronizingKeepsTagsAndNumbersTheRestDepthFirst) {
    Design d;
    Qdh_TagManager tags(d.view);
    // Set after the manager was made, so synchronizing has to take it in: the next network without
    // a tag then gets 4.
    d.sa->GetNetwork()->set_tag(3);
    tags.SynchronizeView(Qdh_TagManager::BLOCK);
    tags.SynchronizeView(Qdh_TagManager::NETWORK);
    // The highest block tag present is 5, so the untagged blocks count on from 6, a parent before
    // its children: top 6, g 7, b 8.
    EXPECT_EQ(Qdh_TagManager::GetTag(d.top), 6);
    EXPECT_EQ(Qdh_TagManager::GetTag(d.grp), 5);
    EXPECT_EQ(Qdh_TagManager::GetTag(d.g), 7);
    EXPECT_EQ(Qdh_TagManager::GetTag(d.buf), 8);
    EXPECT_EQ(Qdh_TagManager::GetTag(d.sa->GetNetwork()), 3);
    EXPECT_EQ(d.si->GetNetwork(), d.sa->GetNetwork()); // joined through grp.I
    EXPECT_EQ(Qdh_TagManager::GetTag(d.sx->GetNetwork()), 4);
    EXPECT_EQ(tags.FindBlock(7), d.g);
    EXPECT_EQ(tags.FindBlock(9), nullptr);
    // 0 is what an untagged object reports, and 4000000000 does not fit a signed 32-bit tag. Both
    // are answered like an unused tag.
    EXPECT_EQ(tags.FindBlock(0), nullptr);
    EXPECT_EQ(tags.FindBlock(4000000000u), nullptr);
    Qdm_Block* later = d.b.block(d.grp, "later");
    EXPECT_EQ(Qdh_TagManager::GetTag(later), 0);
    tags.UpdateBlock(later);
    EXPECT_EQ(Qdh_TagManager::GetTag(later), 9);
    EXPECT_EQ(tags.FindBlock(9), later);
    tags.UpdateBlock(later);
    EXPECT_EQ(Qdh_TagManager::GetTag(later), 9);
    // Even a signal without pins brings a network. Networks are numbered apart from blocks, so it
    // gets 5 although the blocks have reached 9.
    Qdm_Network* net = d.b.signal(d.grp, "later_net", {})->GetNetwork();
    tags.UpdateNetwork(net);
    EXPECT_EQ(Qdh_TagManager::GetTag(net), 5);
    tags.UpdateNetwork(net);
    EXPECT_EQ(Qdh_TagManager::GetTag(net), 5);
}

TEST(QdhTags, TagsSurviveSaveAndLoad) {
    Design d;
    Qdh_TagManager(d.view).SynchronizeView(Qdh_TagManager::BLOCK);
    std::string text, error;
    ASSERT_TRUE(qdm_write_text(d.b.get_qdm()->GetNativeQdm(), &text, &error));
    Qdm* again = Qdm_Builder::FromJson(text.c_str());
    ASSERT_NE(again, nullptr);
    Qdm_View* view = again->GetNativeQdm()->GetDesignItr().Next()->GetViewByName("EXPANDED");
    // This manager is never told to synchronize, so it has to find tag 8 from what the loaded
    // blocks carry.
    Qdh_TagManager tags(view);
    EXPECT_STREQ(tags.FindBlock(8)->GetName(), "b");
    EXPECT_EQ(Qdh_TagManager::GetTag(view->GetBlock()), 6);
    delete again;
}

TEST(QdhTags, UpdatingABlockOfAnotherViewIsAMisuse) {
    Design d;
    Qdm_View* other = d.b.view(d.design, "OTHER");
    Qdh_TagManager tags(other);
    // EXPECT_EXIT runs the call in a child process, so the exit with code 3 does not end the test
    // program.
    EXPECT_EXIT(tags.UpdateBlock(d.g), ::testing::ExitedWithCode(3),
                "UpdateBlock: block \"grp/g\" is not a block of view \"OTHER\"");
}
