// Design-database files: read, write, read again, write again; the two
// writings must agree. The reader's syntax check must judge every text as the
// JSON library does, and a text it accepts must mean, member for member and value
// for value, what the JSON library reads: the same as its writing does.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_harness.h"
#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "qdm/qdm_json.h"

namespace {

using Json = nlohmann::json;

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

// What an accepted file means, as the JSON library reads it, free of what the
// writing may change without changing the meaning: the ids (numbered as the writer
// numbers them), the order of the members of an object, the order of trashcans, a
// pin's "inverted": false, and the text of a float.
class Meaning {
public:
    static Json of(const std::string& text) {
        Json doc = Json::parse(text, nullptr, false);
        Meaning meaning;
        meaning.number(doc);
        meaning.rewrite(doc, "");
        return doc;
    }

private:
    void define(const Json& object) { ids_[object["id"].get<std::int64_t>()] = ++next_; }

    // Designs, their views, each view's networks, then its blocks depth first, each
    // block with its pins and signals.
    void number(const Json& doc) {
        for (const Json& design : doc["designs"]) {
            define(design);
            for (const Json& view : design["views"]) {
                define(view);
                for (const Json& net : view["networks"])
                    define(net);
                std::vector<const Json*> open;
                if (view["top"].is_object())
                    open.push_back(&view["top"]);
                while (!open.empty()) {
                    const Json& block = *open.back();
                    open.pop_back();
                    define(block);
                    for (const Json& pin : block["pins"])
                        define(pin);
                    for (const Json& sig : block["signals"])
                        define(sig);
                    for (auto child = block["blocks"].rbegin(); child != block["blocks"].rend();
                         ++child)
                        open.push_back(&*child);
                }
            }
        }
    }

    void renumber(Json& id) { id = ids_.at(id.get<std::int64_t>()); }

    // The value is that of the member key of its object.
    void rewrite(Json& value, const std::string& key) {
        static const char* const id_keys[] = {"id",  "net",      "block", "logical",
                                              "pin", "physical", "kept",  "gone"};
        if (value.is_number_integer() && std::count(std::begin(id_keys), std::end(id_keys), key))
            renumber(value);
        if (value.is_array()) {
            for (Json& item : value) {
                if (item.is_number_integer() && (key == "pins" || key == "members"))
                    renumber(item);
                rewrite(item, "");
            }
            if (key == "trashcans")
                std::sort(value.begin(), value.end(),
                          [](const Json& a, const Json& b) { return a["type"] < b["type"]; });
        }
        if (!value.is_object())
            return;
        if (value.contains("dir") && value.value("inverted", true) == false)
            value.erase("inverted");
        if (value.contains("type") && value.contains("value")) {
            Json& v = value["value"];
            if (value["type"] == "object")
                renumber(v);
            else if (value["type"] == "float64" && v.is_number())
                v = v.get<double>();
            if (!v.is_array())
                return;
        }
        for (auto& [member, item] : value.items())
            rewrite(item, member);
    }

    std::unordered_map<std::int64_t, std::int64_t> ids_;
    std::int64_t next_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t fault = 0;
    if (Qdm_Json(text).check(&fault) != Json::accept(text))
        kor_fuzz_finding("the syntax check and the JSON library disagree");
    std::string first;
    bool accepted = false;
    if (!kor_fuzz_protect([&] { accepted = canonical(text, &first); }) || !accepted)
        return 0;
    Json meant = Meaning::of(text), written = Meaning::of(first);
    if (meant != written) {
        std::string where = Json::diff(meant, written)[0]["path"];
        kor_fuzz_finding(("an accepted database means other than its text at " + where).c_str());
    }
    std::string second;
    if (!kor_fuzz_protect([&] { accepted = canonical(first, &second); }) || !accepted)
        kor_fuzz_finding("a written database is rejected when read back");
    if (first != second)
        kor_fuzz_finding("a written database reads back differently");
    return 0;
}
