// Helpers of pin correlation shared with the circuit's own toggling and the
// physical writers.
#pragma once

class MM_FRAG_NUGGET;
class MM_PIN;
class MM_PIN_NUGGET;

// Has the frag take over an inversion on the pin: absorbed by the frag's
// function, else the pin's INV mark flipped; a buffer becomes an inverter and
// back. Fatal on a no-toggle pin.
void toggle_pin(MM_FRAG_NUGGET* frag_nugget, MM_PIN* pin, MM_PIN_NUGGET* pin_nugget);

// Splits text at the first separator (null: " "): head is the text before it,
// tail the text after its first character with the blanks that follow skipped,
// both new copies the caller frees with delete[]. False, with neither set, when
// the separator does not occur.
bool parse_mult_val(const char* text, char*& head, char*& tail, const char* separator);
