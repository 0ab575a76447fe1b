// The canonical writer: members in the documented order, two-space indentation,
// ids renumbered in writing order, floats in their shortest exact text. The text
// goes out through one large buffer, each value formatted in place.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "port/port_file.h"
#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "qdm/qdm_record.h"

namespace {

// The length of the valid UTF-8 sequence at s (a byte of 0x80 or more), or 0.
std::size_t utf8_length(const unsigned char* s, std::size_t left) {
    unsigned char c = s[0];
    // The top bits of the lead byte give the length: 0xC3 masked with 0xE0 is 0xC0, so two bytes.
    // A stray continuation byte such as 0x80 matches no pattern and gives 0.
    std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n > left)
        return 0;
    // Each following byte must have the form 10xxxxxx; n was checked against the bytes left, so
    // this stays inside the text.
    for (std::size_t k = 1; k < n; ++k)
        if ((s[k] & 0xC0) != 0x80)
            return 0;
    return n;
}

// The text buffer: flushed to the file whenever it fills, or kept whole when
// there is no file.
class Out {
public:
    Out(std::string* text, std::FILE* file) : text_(text), file_(file) {
        if (file_)
            text_->reserve(capacity);
    }

    void put(char c) { *text_ += c; }
    void put(std::string_view s) { text_->append(s); }
    void put_int(std::int64_t value) {
        // Enough for the longest 64-bit value, which takes 20 characters with its sign.
        char buf[24];
        put(std::string_view(
            buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf)));
    }
    void put_spaces(std::size_t n) { text_->append(n, ' '); }
    // A JSON string; false when the text is not valid UTF-8.
    bool put_quoted(std::string_view text);
    void put_float(double value);
    // Writes the buffer out once it holds enough; false after a write error.
    void flush_if_full() {
        // Flushing starts 64 KiB short of the 4 MiB reserved, at 4128768 bytes, so that text added
        // between two checks seldom makes the string grow.
        if (file_ && text_->size() >= capacity - (64 << 10))
            flush();
    }
    bool flush() {
        if (file_ && !text_->empty()) {
            // After the first failure nothing more is written, but the buffer is still emptied, so
            // memory stays bounded while the writer runs on. The failure is sticky and shows in
            // the result of the last flush.
            failed_ =
                failed_ || std::fwrite(text_->data(), 1, text_->size(), file_) != text_->size();
            text_->clear();
        }
        return !failed_;
    }

private:
    static constexpr std::size_t capacity = 4 << 20;
    std::string* text_;
    std::FILE* file_;
    bool failed_ = false;
};

// Copies stretches of plain text whole and breaks them only at a character that needs an escape.
// For a"b it appends a, then the escaped quote, then b. Invalid bytes are copied as they are and
// only turn the result false.
bool Out::put_quoted(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    bool valid = true;
    put('"');
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    // run is the start of the text not yet appended; everything before it is already in the
    // buffer.
    std::size_t n = text.size(), run = 0;
    for (std::size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c >= 0x20 && c != '"' && c != '\\') {
            if (c >= 0x80) {
                std::size_t len = utf8_length(s + i, n - i);
                valid = valid && len != 0;
                // After an invalid byte the scan moves on by one, so it always advances and picks
                // up again at the next character.
                i += len ? len : 1;
            } else {
                ++i;
            }
            continue;
        }
        text_->append(text.data() + run, i - run);
        char esc[7] = {'\\', 0, 0, 0, 0, 0, 0};
        std::size_t len = 2;
        switch (c) {
        case '"':
        case '\\':
            esc[1] = static_cast<char>(c);
            break;
        case '\n':
            esc[1] = 'n';
            break;
        case '\t':
            esc[1] = 't';
            break;
        case '\r':
            esc[1] = 'r';
            break;
        case '\b':
            esc[1] = 'b';
            break;
        case '\f':
            esc[1] = 'f';
            break;
        default:
            esc[1] = 'u';
            esc[2] = '0';
            esc[3] = '0';
            esc[4] = hex[c >> 4];
            esc[5] = hex[c & 15];
            len = 6;
        }
        put(std::string_view(esc, len));
        run = ++i;
    }
    // Appends what follows the last escape, or the whole text when there was none.
    text_->append(text.data() + run, n - run);
    put('"');
    return valid;
}

void Out::put_float(double value) {
    // JSON has no number for these values, so they are written as strings.
    if (std::isnan(value)) {
        put("\"nan\"");
    } else if (std::isinf(value)) {
        put(value > 0 ? "\"inf\"" : "\"-inf\"");
    } else {
        char buf[64];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double. 3.0 comes out as 3 and gets .0 added below, while 1e+300 already has an e and
        // stays.
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
        put(text);
        // Keep the text a JSON float, so that -0.0 and whole values read back as floats.
        if (text.find_first_of(".e") == std::string_view::npos)
            put(".0");
    }
}

class Writer {
public:
    explicit Writer(Out* out) : out_(out) {}

    bool write(const Qdm_Qdm* root, std::string* error);

private:
    void assign_ids(const Qdm_Qdm* root);
    void quote(const char* text);
    void put_id(const Qdm_PropertyHolder* object);
    void put_ids(const std::vector<Qdm_Block*>& blocks);

    // The indented layout: each item on a line of its own.
    void item();
    void newline();
    void key(const char* key);
    void open(const char* key, char bracket);
    void close(char bracket);

    void put_property(const Qdm_Property* prop);
    void write_properties(const Qdm_PropertyHolder* holder);
    void inline_properties(const Qdm_PropertyHolder* holder);
    void write_view(const Qdm_View* view);
    void open_block(const Qdm_Block* block, const char* key);
    void write_pin(const Qdm_Pin* pin);
    void write_signal(const Qdm_Signal* sig);
    void write_network(const Qdm_Network* net);
    void write_modular(const Qdm_ModularRecord* rec);
    void write_corr(const Qdm_CorrRecord* rec);

    Out* out_;
    // One entry per open bracket, true until its first item is written. The depth of this stack is
    // also the indentation level.
    std::vector<bool> first_;
    std::int32_t next_id_ = 0;
    // The first text found not to be UTF-8. Writing goes on to the end, and write() reports it
    // there.
    const char* bad_text_ = nullptr;
};

// Runs over the whole database before any output, because a property can refer to an object that
// is written later. Numbers start at 1 in every write and replace the io_id left by an earlier
// one: the first design is 1, its first view 2, that view's first network 3.
void Writer::assign_ids(const Qdm_Qdm* root) {
    for (Qdm_Design* design : root->designs()) {
        design->io_id = ++next_id_;
        for (Qdm_View* view : design->views()) {
            view->io_id = ++next_id_;
            Qdm_NetworkItr nets = view->GetNetworkItr();
            while (Qdm_Network* net = nets.Next())
                net->io_id = ++next_id_;
            // Pins come before signals within a block, as in open_block; the two orders have to
            // change together to keep the ids rising through the file.
            qdm_walk_blocks(view->GetBlock(), [&](Qdm_Block* block) {
                block->io_id = ++next_id_;
                for (Qdm_Pin* pin : block->pins())
                    pin->io_id = ++next_id_;
                for (Qdm_Signal* sig : block->signals())
                    sig->io_id = ++next_id_;
            });
        }
    }
}

// The text must not be null, since its length is taken from the terminating zero; callers with an
// optional text write null themselves.
void Writer::quote(const char* text) {
    if (!out_->put_quoted(text) && !bad_text_)
        bad_text_ = text;
}

void Writer::put_id(const Qdm_PropertyHolder* object) {
    // A network is written under the id of its survivor, so every reference to it, from a signal,
    // property or merge, goes through the same mapping.
    if (object->GetObjectType() == QDM_OBJECT_NETWORK)
        object = const_cast<Qdm_Network*>(static_cast<const Qdm_Network*>(object))->survivor();
    out_->put_int(object->io_id);
}

void Writer::put_ids(const std::vector<Qdm_Block*>& blocks) {
    out_->put('[');
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i)
            out_->put(", ");
        put_id(blocks[i]);
    }
    out_->put(']');
}

void Writer::newline() {
    // Two spaces per open bracket: the id of a design sits inside the root object, the designs
    // list and the design itself, so it gets six.
    out_->put('\n');
    out_->put_spaces(2 * first_.size());
}

void Writer::item() {
    // The comma goes before an item rather than after it, so no item needs to know whether another
    // follows.
    if (!first_.back())
        out_->put(',');
    first_.back() = false;
    newline();
}

void Writer::key(const char* key) {
    item();
    // A null key makes a bare list element. Keys are written without escaping, so they have to be
    // plain literals.
    if (key) {
        out_->put('"');
        out_->put(key);
        out_->put("\": ");
    }
}

void Writer::open(const char* name, char bracket) {
    key(name);
    out_->put(bracket);
    // Pushed after the key is written, so that the key is indented with its parent and the
    // contents one level deeper.
    first_.push_back(true);
}

void Writer::close(char bracket) {
    bool empty = first_.back();
    // Popping first puts the closing bracket at the parent's indentation. An empty list or object
    // gets no line break and stays [] or {}.
    first_.pop_back();
    if (!empty)
        newline();
    out_->put(bracket);
    // Every bracketed part ends here, which makes it the regular place to empty the buffer.
    out_->flush_if_full();
}

void Writer::put_property(const Qdm_Property* prop) {
    out_->put("{ \"name\": ");
    quote(prop->GetName());
    out_->put(", \"type\": \"");
    out_->put(Qdm_Property::type_word(prop->GetPropertyType()));
    out_->put('"');
    // A bool property carries no value, only its name and type.
    if (prop->GetPropertyType() != Qdm_Property::QDM_PROPERTY_BOOL)
        out_->put(", \"value\": ");
    switch (prop->GetPropertyType()) {
    case Qdm_Property::QDM_PROPERTY_BOOL:
        break;
    case Qdm_Property::QDM_PROPERTY_FLOAT64:
        out_->put_float(prop->GetFloat64Value());
        break;
    case Qdm_Property::QDM_PROPERTY_INT32:
        out_->put_int(prop->GetInt32Value());
        break;
    case Qdm_Property::QDM_PROPERTY_OBJECT:
        // The object needs an id from assign_ids, so it has to be part of the database being
        // written.
        put_id(prop->GetObjectValue());
        break;
    case Qdm_Property::QDM_PROPERTY_STRING:
        quote(prop->GetStringValue());
        break;
    case Qdm_Property::QDM_PROPERTY_STRING_LIST:
        out_->put('[');
        for (std::int32_t i = 0; i < prop->GetNumStrings(); ++i) {
            if (i)
                out_->put(", ");
            quote(prop->GetStringAt(i));
        }
        out_->put(']');
        break;
    }
    out_->put(" }");
}

void Writer::write_properties(const Qdm_PropertyHolder* holder) {
    open("properties", '[');
    Qdm_PropertyItr props = holder->GetPropertyItr();
    while (Qdm_Property* prop = props.Next()) {
        item();
        put_property(prop);
    }
    close(']');
}

// Ends the one-line object its caller began: it writes the closing brace too, so it must be the
// caller's last step.
void Writer::inline_properties(const Qdm_PropertyHolder* holder) {
    out_->put(", \"properties\": [");
    Qdm_PropertyItr props = holder->GetPropertyItr();
    bool first = true;
    while (Qdm_Property* prop = props.Next()) {
        if (!first)
            out_->put(", ");
        first = false;
        put_property(prop);
    }
    out_->put("] }");
}

void Writer::write_network(const Qdm_Network* net) {
    item();
    out_->put("{ \"id\": ");
    put_id(net);
    out_->put(", \"name\": ");
    quote(net->GetName());
    // A zero tag is left out, as are a negative prim type and a false inverted mark on pins.
    if (net->get_tag()) {
        out_->put(", \"tag\": ");
        out_->put_int(net->get_tag());
    }
    inline_properties(net);
}

void Writer::write_pin(const Qdm_Pin* pin) {
    item();
    out_->put("{ \"id\": ");
    put_id(pin);
    out_->put(", \"name\": ");
    quote(pin->GetName());
    out_->put(", \"dir\": ");
    out_->put_int(pin->GetDirection());
    if (pin->GetPrimType() >= 0) {
        out_->put(", \"ptype\": ");
        out_->put_int(pin->GetPrimType());
    }
    if (pin->IsInverted())
        out_->put(", \"inverted\": true");
    inline_properties(pin);
}

void Writer::write_signal(const Qdm_Signal* sig) {
    item();
    out_->put("{ \"id\": ");
    put_id(sig);
    out_->put(", \"name\": ");
    quote(sig->GetName());
    out_->put(", \"net\": ");
    // The network is dereferenced for its id, so each signal written must have one.
    put_id(sig->GetNetwork());
    out_->put(", \"pins\": [");
    bool first = true;
    for (const Qdm_Pin* pin : sig->pins()) {
        if (!first)
            out_->put(", ");
        first = false;
        put_id(pin);
    }
    out_->put(']');
    inline_properties(sig);
}

// Writes a block up to the opening of its child list.
void Writer::open_block(const Qdm_Block* block, const char* name) {
    open(name, '{');
    key("id");
    put_id(block);
    key("name");
    quote(block->GetName());
    if (block->GetPrimType() >= 0) {
        key("prim");
        out_->put_int(block->GetPrimType());
    }
    if (block->get_tag()) {
        key("tag");
        out_->put_int(block->get_tag());
    }
    write_properties(block);
    open("pins", '[');
    for (const Qdm_Pin* pin : block->pins())
        write_pin(pin);
    close(']');
    open("signals", '[');
    for (const Qdm_Signal* sig : block->signals())
        write_signal(sig);
    close(']');
    // Two brackets stay open on return, the block's object and its child list. write_view closes
    // both once the children are written.
    open("blocks", '[');
}

void Writer::write_modular(const Qdm_ModularRecord* rec) {
    // Indexed by Qdh_Module::KIND, so the order must follow that enum.
    static const char* const kinds[] = {"active", "inactive", "pim"};
    open("modular", '{');
    key("state");
    out_->put_int(rec->state);
    key("pim_path");
    if (rec->has_pim_path)
        quote(rec->pim_path.c_str());
    else
        out_->put("null");
    open("modules", '[');
    for (const auto& module : rec->modules) {
        item();
        out_->put("{ \"block\": ");
        put_id(module->GetQdmBlock());
        out_->put(", \"kind\": \"");
        out_->put(kinds[module->get_kind()]);
        out_->put("\", \"name\": ");
        quote(module->GetName());
        out_->put(", \"lnm\": ");
        if (const char* lnm = module->get_lnm())
            quote(lnm);
        else
            out_->put("null");
        out_->put(" }");
    }
    close(']');
    close('}');
}

void Writer::write_view(const Qdm_View* view) {
    open(nullptr, '{');
    key("id");
    put_id(view);
    key("name");
    quote(view->GetName());
    write_properties(view);
    open("networks", '[');
    Qdm_NetworkItr nets = view->GetNetworkItr();
    while (const Qdm_Network* net = nets.Next())
        write_network(net);
    close(']');
    if (!view->GetBlock()) {
        key("top");
        out_->put("null");
    } else {
        // Depth-first without recursion: each frame is a block and its next child.
        std::vector<std::pair<const Qdm_Block*, std::size_t>> stack;
        open_block(view->GetBlock(), "top");
        stack.emplace_back(view->GetBlock(), 0);
        while (!stack.empty()) {
            // These are references into the stack. The emplace_back below may move its storage, so
            // next is advanced before the push and neither name is used after it.
            auto& [block, next] = stack.back();
            if (next < block->blocks().size()) {
                const Qdm_Block* child = block->blocks()[next++];
                // A child is a list element and so has no key, unlike the top block.
                open_block(child, nullptr);
                stack.emplace_back(child, 0);
            } else {
                // All children are done: the first bracket ends the child list and the second the
                // block, undoing what open_block left open.
                close(']');
                close('}');
                stack.pop_back();
            }
        }
    }
    if (view->modular())
        write_modular(view->modular());
    close('}');
}

void Writer::write_corr(const Qdm_CorrRecord* rec) {
    open(nullptr, '{');
    key("logical");
    put_id(rec->logical());
    key("physical");
    put_id(rec->physical());
    open("blocks", '[');
    for (const Qdh_MapCorrBlock& cblock : rec->blocks()) {
        // The record keeps trashcans among its blocks; they are skipped here because the next list
        // writes them with their type.
        if (cblock.get_trash_type() >= 0)
            continue;
        item();
        out_->put("{ \"block\": ");
        put_id(cblock.GetParent());
        out_->put(", \"members\": ");
        put_ids(cblock.members());
        out_->put(" }");
    }
    close(']');
    open("trashcans", '[');
    // Trashcans go out by type, not in order of creation, and a type that was never made is left
    // out.
    for (int type = 0; type < 3; ++type) {
        const Qdh_MapCorrBlock* can = rec->trashcan(type);
        if (!can)
            continue;
        item();
        out_->put("{ \"type\": ");
        out_->put_int(type);
        out_->put(", \"block\": ");
        put_id(can->GetParent());
        out_->put(", \"members\": ");
        put_ids(can->members());
        out_->put(" }");
    }
    close(']');
    open("pins", '[');
    for (const Qdh_MapCorrPin& cpin : rec->pins()) {
        item();
        out_->put("{ \"pin\": ");
        put_id(cpin.GetParent());
        out_->put(", \"members\": [");
        bool first = true;
        for (const Qdh_MapCorrPin::Member& member : cpin.members()) {
            if (!first)
                out_->put(", ");
            first = false;
            out_->put("{ \"pin\": ");
            put_id(member.pin);
            out_->put(member.inverted ? ", \"inverted\": true }" : ", \"inverted\": false }");
        }
        out_->put("] }");
        // Pin entries are written on one line without close(), so a long list needs its own check
        // of the buffer. The merges below do the same.
        out_->flush_if_full();
    }
    close(']');
    open("merges", '[');
    for (const Qdm_NetworkMerge& merge : rec->merges()) {
        item();
        out_->put("{ \"kept\": ");
        put_id(merge.kept);
        out_->put(", \"gone\": ");
        put_id(merge.gone);
        out_->put(merge.flag ? ", \"flag\": true }" : ", \"flag\": false }");
        out_->flush_if_full();
    }
    close(']');
    close('}');
}

bool Writer::write(const Qdm_Qdm* root, std::string* error) {
    assign_ids(root);
    out_->put('{');
    // The root object is not an item of anything, so its bracket and stack entry are made by hand
    // instead of through open().
    first_.push_back(true);
    key("format");
    out_->put("\"kor-design-database\"");
    key("version");
    out_->put('1');
    open("designs", '[');
    for (const Qdm_Design* design : root->designs()) {
        open(nullptr, '{');
        key("id");
        put_id(design);
        key("name");
        quote(design->GetName());
        write_properties(design);
        open("views", '[');
        for (const Qdm_View* view : design->views())
            write_view(view);
        close(']');
        close('}');
    }
    close(']');
    // Correlations follow all designs, so the views, blocks and pins they name have been written
    // by then.
    open("correlations", '[');
    for (const auto& rec : root->corr_records())
        write_corr(rec.get());
    close(']');
    close('}');
    out_->put('\n');
    // Checked once everything is written. The caller gets false, and the output already holds the
    // whole text, invalid bytes included.
    if (bad_text_) {
        *error = "the text \"" + std::string(bad_text_) + "\" is not valid UTF-8";
        return false;
    }
    return true;
}

} // namespace

bool qdm_write_text(const Qdm_Qdm* native, std::string* out, std::string* error) {
    out->clear();
    // Without a file the flushes do nothing and the full text collects in the caller's string.
    Out text(out, nullptr);
    return Writer(&text).write(native, error);
}

bool qdm_write_file(const Qdm_Qdm* native, const char* file, std::string* error) {
    std::string tmp;
    // The text goes to a temporary file first, and end_write gets the outcome together with the
    // final name.
    int fd = Port_File::begin_write(file, &tmp);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    std::FILE* out = ::fdopen(fd, "w");
    std::string buf;
    Out text(&buf, out);
    // A null stream from fdopen skips the writer, and the errno text below then serves as the
    // message.
    bool ok = out && Writer(&text).write(native, error);
    if (ok && !text.flush())
        ok = false;
    // fclose writes out what stdio still holds, so a full disk may show only here. It has to come
    // before end_write, and it also closes the descriptor.
    if (out && std::fclose(out) != 0)
        ok = false;
    // Without a stream nothing else owns the descriptor, so it is closed directly.
    if (!out)
        ::close(fd);
    // A message from the writer, such as the one about UTF-8, is kept; errno is used only when
    // there is none. The caller should therefore pass in an empty string.
    if (!ok && error->empty())
        *error = std::strerror(errno);
    // end_write stands first in the condition so that it runs after a failure as well; its own
    // error counts only if all went well before.
    if (!Port_File::end_write(tmp, file, ok) && ok) {
        *error = std::strerror(errno);
        ok = false;
    }
    return ok;
}
