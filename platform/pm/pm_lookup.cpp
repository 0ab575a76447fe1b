/*
 * Resolves device-data names to paths and identifies a part by scanning a text table. PM_PIC
 * builds its base with no part, uses the inherited find_file to locate the table, and fills in
 * part and family together from the first matching line. With no table or no match, both stay
 * empty.
 */
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "pm/pm.h"
#include "port/port_env.h"

#ifndef KOR_DATA_DIR
#define KOR_DATA_DIR "data"
#endif

namespace {

bool is_readable_file(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

std::string join(const std::string& dir, const char* name) {
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

} // namespace

PM_SPEC::PM_SPEC(const char* part, PM_PARTNAME_BINDING) : part_(part ? part : "") {}

const char* PM_SPEC::find_file(int, const char* name, int, int) {
    if (!name || !*name)
        return nullptr;
    std::vector<std::string> dirs;
    if (const char* env = Port_Env::GetEnv("KOR_DEVICE_PATH")) {
        std::stringstream list(env);
        std::string dir;
        while (std::getline(list, dir, ':'))
            if (!dir.empty())
                dirs.push_back(dir);
    }
    dirs.emplace_back(KOR_DATA_DIR);
    dirs.emplace_back(".");
    for (const std::string& dir : dirs) {
        std::string path = join(dir, name);
        if (is_readable_file(path)) {
            // A list never moves its elements, so pointers returned by earlier calls survive this
            // push_back; a vector could break them.
            paths_.push_back(path);
            return paths_.back().c_str();
        }
    }
    return nullptr;
}

PM_PIC::PM_PIC(const char* part, int, PM_PARTNAME_BINDING binding) : PM_SPEC(nullptr, binding) {
    const char* table = part ? find_file(1, "parts.lst", 0, -1) : nullptr;
    if (!table)
        return;
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line. A line with fewer than
        // two words left is skipped.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string name, family;
        if (words >> name >> family && strcasecmp(name.c_str(), part) == 0) {
            part_ = name;
            family_ = family;
            return;
        }
    }
}
