// The command table of the map manager: every command of the engine in its
// fixed registration order, each row with the creator of its task.
#pragma once

#include <span>

class TC_TASK;

struct MA_COMMAND_ROW {
    int number;
    const char* word;
    TC_TASK* (*create)();
};

std::span<const MA_COMMAND_ROW> ma_command_table();
