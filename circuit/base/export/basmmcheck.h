// The circuit check: walks a circuit through its handles and lists, and returns
// every inconsistency it finds, one line each. It prints nothing and follows no
// pointer it has not found among the circuit's own frags, pins and signals.
#pragma once

#include <string>
#include <vector>

class MM_CCT;

// Signals (tag and name look-up, pin lists, live and phantom counts), frags and
// phantom frags (look-up, pins, their signals), annotations (their frags and
// signals, each frag's annotation), the buffer/inverter list.
std::vector<std::string> mm_check_cct(MM_CCT* cct);
// Every circuit of the process, each problem prefixed by the circuit's tag.
std::vector<std::string> mm_check_all_ccts();
