/*
 * Strips a file extension by comparing the positions of the last slash and last dot.
 */
#include "ut/ut_path.h"

std::string UT_PATH::GetRoot(const char* path) {
    return path ? GetRoot(std::string_view(path)) : std::string();
}

std::string UT_PATH::GetRoot(std::string_view path) {
    const std::string_view::size_type slash = path.rfind('/');
    const std::string_view::size_type start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view::size_type dot = path.rfind('.');
    // "a.b/c" stays whole because its dot precedes the last component; "d/x.tar.gz" becomes
    // "d/x.tar".
    if (dot == std::string_view::npos || dot <= start)
        return std::string(path);
    return std::string(path.substr(0, dot));
}
