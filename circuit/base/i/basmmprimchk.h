// What the factory checks of a primitive block before it makes its frag: that
// the creator will read every pin, and that it knows a buffer's or pad's TYPE.
#pragma once

class Qdh_PrimBlock;

// The name of a primitive pin type ("data input", "clock" ...); "unknown" beyond them.
const char* pin_type_name(int type);

// Reports, one error each, the pins of the primitive block that its creator would not
// read: a pin without a pin type, one of a type the primitive does not take, and one
// beyond the pins of its type that the primitive reads; or that the block has no pin.
// Warns of a TYPE that a buffer, tristate buffer or pad does not know. False when an
// error was reported.
bool check_prim_pins(Qdh_PrimBlock* blk);
