// Guide list files: the words of the list become guide LNM file names, in
// order, each the word with the extension of its last path component replaced
// by ".lnm", whatever the words' length or bytes. The names are checked against
// a split and a replacement made here independently.
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "basmagsrc.h"
#include "fuzz_harness.h"
#include "ut/ut_stream.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string reference_name(const std::string& word) {
    std::size_t start = word.rfind('/');
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t dot = word.rfind('.');
    std::string root = dot != std::string::npos && dot > start ? word.substr(0, dot) : word;
    return root + ".lnm";
}

std::vector<std::string> reference_names(const std::string& text) {
    std::vector<std::string> names;
    std::string word;
    for (char c : text) {
        if (!is_blank(c)) {
            word += c;
        } else if (!word.empty()) {
            names.push_back(reference_name(word));
            word.clear();
        }
    }
    if (!word.empty())
        names.push_back(reference_name(word));
    return names;
}

void check_list(const std::uint8_t* data, std::size_t size) {
    int fd = memfd_create("fuzz-guidelist", 0);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) ||
        lseek(fd, 0, SEEK_SET) != 0)
        kor_fuzz_finding("cannot make the input file");
    std::vector<std::string> names;
    {
        UT_STREAM list(fd, UT_STREAM::READ, 4096);
        ma_for_each_guide_lnm(&list, [&names](const std::string& name) { names.push_back(name); });
    }
    close(fd);
    if (names != reference_names(std::string(reinterpret_cast<const char*>(data), size)))
        kor_fuzz_finding("the guide names differ from the list's words");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kor_fuzz_protect([&] { check_list(data, size); });
    return 0;
}
