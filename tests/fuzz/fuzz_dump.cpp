// Circuit text dumps, through the entry the read command uses: read, write,
// read the writing, write again; the two writings must agree. The cell models
// of the seeds are registered once (a dump lists its models as comments).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "basmmcct.h"
#include "basmmmodel.h"
#include "basmmrule.h"
#include "basmmtoken.h"
#include "fuzz_harness.h"
#include "ut/ut_strobj.h"

namespace {

void add_model(const char* type, std::initializer_list<const char*> ins,
               std::initializer_list<const char*> outs, const char* in_rule) {
    auto* m = new MM_MODEL(type, static_cast<unsigned short>(ins.size() + outs.size()), 0, 0);
    for (const char* name : ins)
        m->add_in_name(name, 0);
    for (const char* name : outs)
        m->add_out_name(name, 0);
    if (in_rule) {
        auto* r = new MM_IN_RULE(m);
        r->read(in_rule);
        m->add_in_rule(r);
    }
}

// A private folder for the writings of this process, removed when the process ends.
struct WORK_DIR {
    std::string path;
    WORK_DIR() {
        char pattern[] = "/tmp/kor-fuzz-dump-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            kor_fuzz_finding("cannot make a work folder");
        path = made;
    }
    ~WORK_DIR() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& work_dir() {
    static WORK_DIR dir;
    return dir.path;
}

std::string file_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the dump in file and writes it to out; false when it is rejected.
bool read_and_write(const std::string& file, const std::string& out) {
    std::unique_ptr<MM_CCT> cct;
    bool accepted = kor_fuzz_protect([&] {
        cct.reset(new MM_CCT(static_cast<MM_FACTORY*>(nullptr)));
        cct->read_mmm(file.c_str(), static_cast<const char*>(nullptr));
        // Without the models listing: that walks every circuit of the
        // process, abandoned ones included (see below).
        UT_STROBJ text;
        auto* ts = new MM_TOKEN_STREAM(&text);
        cct->write_mmm(ts, 0);
        delete ts;
        std::ofstream(out, std::ios::binary | std::ios::trunc) << text.get_text();
    });
    // A rejected circuit may still be in the middle of a walk of its lists:
    // it is abandoned, not deleted (the campaign restarts the process now and
    // then, see run.sh).
    if (!accepted)
        cct.release();
    return accepted;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    add_model("bufo", {"I"}, {"O"}, nullptr);
    add_model("FDRE", {"D", "C"}, {"Q"}, "0 = D   * X   1 ");
    add_model("AND2", {"I0", "I1"}, {"O"}, nullptr);
    work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = work_dir() + "/input.mmm";
    const std::string first = work_dir() + "/first.mmm";
    const std::string second = work_dir() + "/second.mmm";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::remove(first.c_str());
    if (!read_and_write(input, first))
        return 0;
    if (!read_and_write(first, second))
        kor_fuzz_finding("a written dump is rejected when read back");
    if (file_text(first) != file_text(second))
        kor_fuzz_finding("a written dump reads back differently");
    return 0;
}
