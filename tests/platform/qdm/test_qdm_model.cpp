// The native store's rules: connection roles, joined networks, properties and
// view replacement.
#include "qdm/qdm_builder.h"
#include "qdm/qdm_record.h"
#include "qdm_test_util.h"

namespace {

// top "chip" with pin IN; group "grp" with pin I; buffer "buf" inside the group.
struct Hier {
    // Members are built in the order they are declared, and each one uses those above it: moving a
    // line up would pass a pointer that is not yet set.
    Qdm_Builder b;
    Qdm_Design* design = b.design("chip");
    Qdm_View* view = b.view(design, "EXPANDED");
    Qdm_Block* top = b.top(view, "chip");
    Qdm_Pin* in = b.pin(top, "IN", Qdm_Pin::PIN_INPUT);
    Qdm_Block* grp = b.block(top, "grp");
    Qdm_Pin* gi = b.pin(grp, "I", Qdm_Pin::PIN_INPUT);
    // buf has two pins, at index 0 and 1; the first is named I0.
    Qdm_Block* buf = b.prim(grp, "buf", 0, 1);
};

// Lists the pins in the order the signal's iterator gives them. The block's own name is used, not
// its path: the pin of grp/buf shows as "buf.I0".
std::vector<std::string> pin_names(const Qdm_Signal* sig) {
    std::vector<std::string> names;
    Qdm_PinItr it = sig->GetPinItr();
    while (Qdm_Pin* pin = it.Next())
        names.push_back(pin->GetBlock()->GetName() + std::string(".") + pin->GetName());
    return names;
}

} // namespace

TEST(QdmConnect, RoleFollowsTheSignalsOwnerAndPinsKeepAttachmentOrder) {
    Hier h;
    // Each signal belongs to a block, and that alone decides which side of a pin it goes to;
    // AddSignalInternal is not told the side.
    Qdm_Signal* outer = Qdm_Signal::NewSignal("a", h.top, true, true);
    Qdm_Signal* inner = Qdm_Signal::NewSignal("x", h.grp, true, true);
    h.in->AddSignalInternal(outer, true, true); // IN's block owns it: inner side of IN
    h.gi->AddSignalInternal(outer, true, true); // the parent of grp owns it: outer side of I
    h.buf->GetPin(0)->AddSignalInternal(inner, true, true);
    h.gi->AddSignalInternal(inner, true, true);
    EXPECT_EQ(h.in->GetChildSignal(), outer);
    EXPECT_EQ(h.in->GetSignal(), nullptr);
    EXPECT_EQ(h.gi->GetSignal(), outer);
    EXPECT_EQ(h.gi->GetChildSignal(), inner);
    EXPECT_EQ(pin_names(outer), (std::vector<std::string>{"chip.IN", "grp.I"}));
    // buf was attached before grp, and the list keeps that order.
    EXPECT_EQ(pin_names(inner), (std::vector<std::string>{"buf.I0", "grp.I"}));
    EXPECT_TRUE(inner->IsParentPin(h.gi));
    EXPECT_FALSE(outer->IsParentPin(h.gi));
    EXPECT_FALSE(inner->IsParentPin(h.buf->GetPin(0)));
}

TEST(QdmConnect, NetworksOfSignalsInsideBlocksAreNamedAfterTheBlock) {
    Hier h;
    Qdm_Block* sub = h.b.block(h.grp, "sub");
    EXPECT_STREQ(Qdm_Signal::NewSignal("a", h.top, true, true)->GetNetwork()->GetName(), "a");
    // The path starts below the top block, whose own name is left out: a signal in chip gives "a",
    // one in grp gives "grp/x".
    EXPECT_STREQ(Qdm_Signal::NewSignal("x", h.grp, true, true)->GetNetwork()->GetName(), "grp/x");
    EXPECT_STREQ(Qdm_Signal::NewSignal("y", sub, true, true)->GetNetwork()->GetName(), "grp/sub/y");
    // Without an owning block no signal is made, and no network either: the count below is 3 after
    // four calls.
    EXPECT_EQ(Qdm_Signal::NewSignal("z", nullptr, true, true), nullptr);
    EXPECT_EQ(h.view->GetNumNetworks(), 3);
}

TEST(QdmConnect, JoiningKeepsTheOuterNetworkAndItsTopSignal) {
    Hier h;
    // The inner signal is made first on purpose of the check: if the older network or signal won,
    // the expectations below would fail.
    Qdm_Signal* inner = Qdm_Signal::NewSignal("x", h.grp, true, true);
    Qdm_Signal* outer = Qdm_Signal::NewSignal("a", h.top, true, true);
    Qdm_Network* kept = outer->GetNetwork();
    Qdm_Network* gone = inner->GetNetwork();
    kept->set_tag(7);
    gone->set_tag(8);
    // Both networks carry PRI and only one carries NOCLIP, which shows both rules of a join: on a
    // clash the kept network's value stays, 3 and not 9, and a property it lacks is taken over.
    h.b.prop(kept, "PRI", 3);
    h.b.prop(gone, "PRI", 9);
    h.b.prop(gone, "NOCLIP");
    h.gi->AddSignalInternal(inner, true, true);
    // The first attachment fills only the inner side of the pin. This one fills the outer side
    // too, and the pin then connects both signals, so their networks become one.
    h.gi->AddSignalInternal(outer, true, true);
    EXPECT_EQ(inner->GetNetwork(), kept);
    EXPECT_STREQ(kept->GetName(), "a");
    EXPECT_EQ(kept->get_tag(), 7);
    EXPECT_EQ(kept->GetPropertyByName("PRI")->GetInt32Value(), 3);
    EXPECT_NE(kept->GetPropertyByName("NOCLIP"), nullptr);
    EXPECT_EQ(kept->GetNumSignals(), 2);
    EXPECT_EQ(kept->GetTopSignal(), outer); // nearest the top, although made later
    // The absorbed network must still be readable after the join, for a holder of the old pointer
    // finds the kept one through survivor(). The view no longer counts it or finds it by its tag.
    EXPECT_EQ(gone->survivor(), kept);
    EXPECT_EQ(h.view->GetNumNetworks(), 1);
    EXPECT_EQ(h.view->find_network_tag(8), nullptr);
    EXPECT_EQ(h.view->GetNetworkItr().Next(), kept);
}

TEST(QdmConnect, ReplacingASignalDetachesTheOldOne) {
    Hier h;
    Qdm_Signal* first = Qdm_Signal::NewSignal("a", h.top, true, true);
    Qdm_Signal* second = Qdm_Signal::NewSignal("b", h.top, true, true);
    h.gi->AddSignalInternal(first, true, true);
    // Attaching the signal that is already there changes nothing: the pin is listed once, not
    // twice.
    h.gi->AddSignalInternal(first, true, true);
    EXPECT_EQ(first->GetNumPins(), 1);
    // The outer side holds one signal, so the second pushes out the first, which must also forget
    // the pin.
    h.gi->AddSignalInternal(second, true, true);
    EXPECT_EQ(first->GetNumPins(), 0);
    EXPECT_EQ(h.gi->GetSignal(), second);
}

TEST(QdmConnect, MisusesAreFatalAndNameTheObjects) {
    Hier h;
    Qdm_Signal* deep = Qdm_Signal::NewSignal("x", h.grp, true, true);
    // EXPECT_EXIT runs the call in a child process, so the fatal exit leaves h as it was and the
    // next check can use it. Here the signal lies in grp, one level too deep for a pin of chip.
    EXPECT_EXIT(h.in->AddSignalInternal(deep, true, true), ::testing::ExitedWithCode(3),
                "AddSignalInternal: signal \"x\" is owned neither by the block of pin \"chip.IN\"");
    Qdm_Signal* top_sig = Qdm_Signal::NewSignal("a", h.top, true, true);
    // This call takes only a signal owned by the pin's own block. The signal of chip would belong
    // on the outer side of I, so it is refused.
    EXPECT_EXIT(h.gi->AddChildSignalInternal(top_sig, true, true), ::testing::ExitedWithCode(3),
                "AddChildSignalInternal");
    EXPECT_EXIT(Qdm_Pin::NewPin("P", static_cast<Qdm_Pin::PIN_DIRECTION>(7), h.top, true, true),
                ::testing::ExitedWithCode(3), "direction 7 of pin \"P\" of block \"chip\"");
    EXPECT_EXIT(Qdm_Block::NewBlock("again", h.view, 0, true, true), ::testing::ExitedWithCode(3),
                "already has the top block");
}

TEST(QdmBlocks, NamesPinsAndOwners) {
    Hier h;
    EXPECT_EQ(h.top->GetHierName(), "chip");
    // As with networks, the path leaves out the top block, which gives its own name only when
    // asked itself.
    EXPECT_EQ(h.buf->GetHierName(), "grp/buf");
    EXPECT_EQ(h.top->GetOwner()->GetObjectType(), QDM_OBJECT_VIEW);
    EXPECT_EQ(h.buf->GetOwner()->GetObjectType(), QDM_OBJECT_BLOCK);
    EXPECT_EQ(h.buf->GetParentBlock(), h.grp);
    EXPECT_EQ(h.buf->GetPrimType(), 0);
    // -1 stands for no primitive type. 0 is a real type, as buf shows, so a test for a primitive
    // must not treat 0 as none.
    EXPECT_EQ(h.grp->GetPrimType(), -1);
    EXPECT_EQ(h.buf->GetPin(1)->GetPrimType(), 1);
    EXPECT_EQ(h.buf->GetPin(2), nullptr);
    // The lookup ignores case: "i0" finds I0. An unknown name gives null, not a fatal error.
    EXPECT_EQ(h.buf->GetPinByIName("i0"), h.buf->GetPin(0));
    EXPECT_EQ(h.buf->GetPinByIName("Q"), nullptr);
}

TEST(QdmProperties, CreatingAnExistingNameReplacesItInPlace) {
    Hier h;
    h.b.prop(h.grp, "A", 1);
    h.b.prop(h.grp, "B", "text");
    h.b.prop(h.grp, "C");
    // B changes from a string to a float but keeps its place. Were it removed and added again, the
    // order would be A, C, B.
    Qdm_Property::NewPropertyFloat64("B", 2.5, h.grp, true, true);
    std::vector<std::string> order;
    Qdm_PropertyItr it = h.grp->GetPropertyItr();
    while (Qdm_Property* p = it.Next())
        order.push_back(p->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(h.grp->GetPropertyByName("B")->GetFloat64Value(), 2.5);
    EXPECT_STREQ(Qdm_Property::NewPropertyString("S", nullptr, h.grp, true, true)->GetStringValue(),
                 "");
    Qdm_Property* list = Qdm_Property::NewPropertyStringList("L", h.grp, true, true);
    list->AppendString("m1");
    // The lookup gives the stored list itself, not a copy, so a string added through it is counted
    // through the first pointer too.
    h.grp->GetPropertyByName("L")->AppendString("m2");
    EXPECT_EQ(list->GetNumStrings(), 2);
    EXPECT_EQ(list->GetStringAt(2), nullptr);
    h.grp->RemoveProperty(h.grp->GetPropertyByName("A"));
    EXPECT_EQ(h.grp->GetPropertyByName("A"), nullptr);
}

TEST(QdmProperties, WrongKindAndForeignRemovalAreFatal) {
    Hier h;
    h.b.prop(h.buf, "SLEW", "FAST");
    // A value is not converted to the kind asked for. The message names both kinds and the block's
    // full path.
    EXPECT_EXIT(h.buf->GetPropertyByName("SLEW")->GetInt32Value(), ::testing::ExitedWithCode(3),
                "property \"SLEW\" of block \"grp/buf\" is a string property, read as int32");
    h.b.prop(h.grp, "X");
    // X belongs to grp, so buf may not remove it, even though the pointer is a valid property.
    EXPECT_EXIT(h.buf->RemoveProperty(h.grp->GetPropertyByName("X")), ::testing::ExitedWithCode(3),
                "RemoveProperty: property \"X\" is not a property "
                "of block \"grp/buf\"");
}

TEST(QdmViews, ANewViewOfAUsedNameReplacesTheOldWithItsRecords) {
    Qdm_Builder b;
    Qdm_Design* d = b.design("chip");
    Qdm_View* logical = b.view(d, "MAPEXPANDED");
    Qdm_Block* ltop = b.top(logical, "chip");
    Qdm_View* old = b.view(d, "FRAGCOVERED");
    b.top(old, "chip");
    // Two things now refer to the view that is about to go: this property, through its top block,
    // and the correspondence record below. Replacing the view has to drop both, or they would
    // point to removed objects.
    b.prop_object(ltop, "PHYS", old->GetBlock());
    b.get_qdm()->GetNativeQdm()->add_corr(logical, old);
    Port_MsgCapture capture;
    Qdm_View* fresh = Qdm_View::NewView("FRAGCOVERED", d, true, false, true);
    ASSERT_EQ(capture.get_texts(Port_MsgLevel::Warning).size(), 1u);
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Warning)[0],
              "view \"FRAGCOVERED\" of design \"chip\" is replaced by a new view of that name.\n");
    EXPECT_EQ(d->GetViewByName("FRAGCOVERED"), fresh);
    // The new view takes the place of the old one, so the design still has two. Neither old nor
    // its block may be used from here on.
    EXPECT_EQ(d->GetNumViews(), 2);
    EXPECT_TRUE(b.get_qdm()->GetNativeQdm()->corr_records().empty());
    EXPECT_EQ(ltop->GetPropertyByName("PHYS"), nullptr);
    // Renaming onto a used name replaces as well: logical displaces fresh, which leaves one view
    // and makes fresh invalid.
    logical->SetName("FRAGCOVERED");
    EXPECT_EQ(d->GetNumViews(), 1);
    EXPECT_EQ(d->GetViewByName("FRAGCOVERED"), logical);
}
