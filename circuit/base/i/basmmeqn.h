// What the equation-string readers of decision diagrams and truth tables share.
#pragma once

// The operator character as the 4-bit table that binary_op takes: "*" AND (8),
// "+" OR (14), "@" XOR (6); 0 for any other character.
constexpr char mm_eqn_op_code(char c) {
    switch (c) {
    case '*':
        return 8;
    case '+':
        return 14;
    case '@':
        return 6;
    default:
        return 0;
    }
}
