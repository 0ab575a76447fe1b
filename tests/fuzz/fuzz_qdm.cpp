// Design-database files: read, write, read again, write again; the two
// writings must agree. The reader's syntax check must judge every text as the
// JSON library does.
#include <nlohmann/json.hpp>

#include "fuzz_harness.h"
#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "qdm/qdm_json.h"

namespace {

// The canonical text of a database read from text; false when it is rejected.
bool canonical(const std::string& text, std::string* out) {
    Qdm db("fuzz.qdb", "fuzz", "1", false);
    std::string error;
    std::unique_ptr<Qdm_Qdm> root = qdm_read_text(&db, text, "(fuzz)", &error);
    if (!root)
        return false;
    if (!qdm_write_text(root.get(), out, &error))
        kor_fuzz_finding("an accepted database cannot be written");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t fault = 0;
    if (Qdm_Json(text).check(&fault) != nlohmann::json::accept(text))
        kor_fuzz_finding("the syntax check and the JSON library disagree");
    std::string first;
    bool accepted = false;
    if (!kor_fuzz_protect([&] { accepted = canonical(text, &first); }) || !accepted)
        return 0;
    std::string second;
    if (!kor_fuzz_protect([&] { accepted = canonical(first, &second); }) || !accepted)
        kor_fuzz_finding("a written database is rejected when read back");
    if (first != second)
        kor_fuzz_finding("a written database reads back differently");
    return 0;
}
