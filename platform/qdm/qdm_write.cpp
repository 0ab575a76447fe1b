// The canonical writer: members in the documented order, two-space indentation,
// ids renumbered in writing order, floats in their shortest exact text.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "qdm/qdm_record.h"

namespace {

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80             ? 0
                        : (c & 0xE0) == 0xC0 ? 1
                        : (c & 0xF0) == 0xE0 ? 2
                        : (c & 0xF8) == 0xF0 ? 3
                                             : 4;
        if (n == 4 || i + n >= text.size() + (n == 0 ? 1 : 0))
            return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

std::string format_float(double value) {
    if (std::isnan(value))
        return "\"nan\"";
    if (std::isinf(value))
        return value > 0 ? "\"inf\"" : "\"-inf\"";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, res.ptr);
    // Keep the text a JSON float, so that -0.0 and whole values read back as floats.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

class Writer {
public:
    Writer(std::string* out, std::FILE* file) : out_(out), file_(file) {}

    bool write(const Qdm_Qdm* root, std::string* error);

private:
    void assign_ids(const Qdm_Qdm* root);
    std::string quote(std::string_view text);
    static std::string id_of(const Qdm_PropertyHolder* object);
    static std::string ids_of(const std::vector<Qdm_Block*>& blocks);

    void item();
    void newline();
    void open(const char* key, char bracket);
    void close(char bracket);
    void raw(const char* key, const std::string& value);
    void flush_if_large();

    void write_properties(const Qdm_PropertyHolder* holder);
    std::string property_text(const Qdm_Property* prop);
    std::string inline_properties(const Qdm_PropertyHolder* holder);
    void write_view(const Qdm_View* view);
    void open_block(const Qdm_Block* block, const char* key);
    void write_pin(const Qdm_Pin* pin);
    void write_signal(const Qdm_Signal* sig);
    void write_network(const Qdm_Network* net);
    void write_modular(const Qdm_ModularRecord* rec);
    void write_corr(const Qdm_CorrRecord* rec);

    std::string* out_;
    std::FILE* file_;
    std::vector<bool> first_;
    std::int32_t next_id_ = 0;
    std::string bad_text_;
};

void Writer::assign_ids(const Qdm_Qdm* root) {
    for (Qdm_Design* design : root->designs()) {
        design->io_id = ++next_id_;
        for (Qdm_View* view : design->views()) {
            view->io_id = ++next_id_;
            Qdm_NetworkItr nets = view->GetNetworkItr();
            while (Qdm_Network* net = nets.Next())
                net->io_id = ++next_id_;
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

std::string Writer::quote(std::string_view text) {
    if (!valid_utf8(text) && bad_text_.empty())
        bad_text_ = std::string(text);
    std::string q = "\"";
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            q += "\\\"";
            break;
        case '\\':
            q += "\\\\";
            break;
        case '\n':
            q += "\\n";
            break;
        case '\t':
            q += "\\t";
            break;
        case '\r':
            q += "\\r";
            break;
        case '\b':
            q += "\\b";
            break;
        case '\f':
            q += "\\f";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                q += buf;
            } else {
                q += ch;
            }
        }
    }
    return q + "\"";
}

std::string Writer::id_of(const Qdm_PropertyHolder* object) {
    if (object->GetObjectType() == QDM_OBJECT_NETWORK)
        object = const_cast<Qdm_Network*>(static_cast<const Qdm_Network*>(object))->survivor();
    return std::to_string(object->io_id);
}

std::string Writer::ids_of(const std::vector<Qdm_Block*>& blocks) {
    std::string text = "[";
    for (const Qdm_Block* block : blocks) {
        if (text.size() > 1)
            text += ", ";
        text += id_of(block);
    }
    return text + "]";
}

void Writer::newline() {
    *out_ += '\n';
    out_->append(2 * first_.size(), ' ');
}

void Writer::item() {
    if (!first_.back())
        *out_ += ',';
    first_.back() = false;
    newline();
}

void Writer::open(const char* key, char bracket) {
    item();
    if (key)
        *out_ += "\"" + std::string(key) + "\": ";
    *out_ += bracket;
    first_.push_back(true);
}

void Writer::close(char bracket) {
    bool empty = first_.back();
    first_.pop_back();
    if (!empty)
        newline();
    *out_ += bracket;
    flush_if_large();
}

void Writer::raw(const char* key, const std::string& value) {
    item();
    if (key)
        *out_ += "\"" + std::string(key) + "\": ";
    *out_ += value;
}

void Writer::flush_if_large() {
    if (file_ && out_->size() > (1u << 20)) {
        std::fwrite(out_->data(), 1, out_->size(), file_);
        out_->clear();
    }
}

std::string Writer::property_text(const Qdm_Property* prop) {
    std::string text = "{ \"name\": " + quote(prop->GetName()) + ", \"type\": \"" +
                       Qdm_Property::type_word(prop->GetPropertyType()) + "\"";
    switch (prop->GetPropertyType()) {
    case Qdm_Property::QDM_PROPERTY_BOOL:
        return text + " }";
    case Qdm_Property::QDM_PROPERTY_FLOAT64:
        text += ", \"value\": " + format_float(prop->GetFloat64Value());
        break;
    case Qdm_Property::QDM_PROPERTY_INT32:
        text += ", \"value\": " + std::to_string(prop->GetInt32Value());
        break;
    case Qdm_Property::QDM_PROPERTY_OBJECT:
        text += ", \"value\": " + id_of(prop->GetObjectValue());
        break;
    case Qdm_Property::QDM_PROPERTY_STRING:
        text += ", \"value\": " + quote(prop->GetStringValue());
        break;
    case Qdm_Property::QDM_PROPERTY_STRING_LIST:
        text += ", \"value\": [";
        for (std::int32_t i = 0; i < prop->GetNumStrings(); ++i)
            text += (i ? ", " : "") + quote(prop->GetStringAt(i));
        text += "]";
        break;
    }
    return text + " }";
}

void Writer::write_properties(const Qdm_PropertyHolder* holder) {
    open("properties", '[');
    Qdm_PropertyItr props = holder->GetPropertyItr();
    while (Qdm_Property* prop = props.Next())
        raw(nullptr, property_text(prop));
    close(']');
}

std::string Writer::inline_properties(const Qdm_PropertyHolder* holder) {
    std::string text = "[";
    Qdm_PropertyItr props = holder->GetPropertyItr();
    while (Qdm_Property* prop = props.Next())
        text += (text.size() > 1 ? ", " : "") + property_text(prop);
    return text + "]";
}

void Writer::write_network(const Qdm_Network* net) {
    std::string text = "{ \"id\": " + id_of(net) + ", \"name\": " + quote(net->GetName());
    if (net->get_tag())
        text += ", \"tag\": " + std::to_string(net->get_tag());
    raw(nullptr, text + ", \"properties\": " + inline_properties(net) + " }");
}

void Writer::write_pin(const Qdm_Pin* pin) {
    std::string text = "{ \"id\": " + id_of(pin) + ", \"name\": " + quote(pin->GetName()) +
                       ", \"dir\": " + std::to_string(pin->GetDirection());
    if (pin->GetPrimType() >= 0)
        text += ", \"ptype\": " + std::to_string(pin->GetPrimType());
    if (pin->IsInverted())
        text += ", \"inverted\": true";
    raw(nullptr, text + ", \"properties\": " + inline_properties(pin) + " }");
}

void Writer::write_signal(const Qdm_Signal* sig) {
    std::string pins = "[";
    for (const Qdm_Pin* pin : sig->pins())
        pins += (pins.size() > 1 ? ", " : "") + id_of(pin);
    raw(nullptr, "{ \"id\": " + id_of(sig) + ", \"name\": " + quote(sig->GetName()) +
                     ", \"net\": " + id_of(sig->GetNetwork()) + ", \"pins\": " + pins +
                     "], \"properties\": " + inline_properties(sig) + " }");
}

// Writes a block up to the opening of its child list.
void Writer::open_block(const Qdm_Block* block, const char* key) {
    open(key, '{');
    raw("id", id_of(block));
    raw("name", quote(block->GetName()));
    if (block->GetPrimType() >= 0)
        raw("prim", std::to_string(block->GetPrimType()));
    if (block->get_tag())
        raw("tag", std::to_string(block->get_tag()));
    write_properties(block);
    open("pins", '[');
    for (const Qdm_Pin* pin : block->pins())
        write_pin(pin);
    close(']');
    open("signals", '[');
    for (const Qdm_Signal* sig : block->signals())
        write_signal(sig);
    close(']');
    open("blocks", '[');
}

void Writer::write_modular(const Qdm_ModularRecord* rec) {
    static const char* const kinds[] = {"active", "inactive", "pim"};
    open("modular", '{');
    raw("state", std::to_string(rec->state));
    raw("pim_path", rec->has_pim_path ? quote(rec->pim_path) : "null");
    open("modules", '[');
    for (const auto& module : rec->modules) {
        const char* lnm = module->get_lnm();
        raw(nullptr, "{ \"block\": " + id_of(module->GetQdmBlock()) + ", \"kind\": \"" +
                         kinds[module->get_kind()] + "\", \"name\": " + quote(module->GetName()) +
                         ", \"lnm\": " + (lnm ? quote(lnm) : "null") + " }");
    }
    close(']');
    close('}');
}

void Writer::write_view(const Qdm_View* view) {
    open(nullptr, '{');
    raw("id", id_of(view));
    raw("name", quote(view->GetName()));
    write_properties(view);
    open("networks", '[');
    Qdm_NetworkItr nets = view->GetNetworkItr();
    while (const Qdm_Network* net = nets.Next())
        write_network(net);
    close(']');
    if (!view->GetBlock()) {
        raw("top", "null");
    } else {
        // Depth-first without recursion: each frame is a block and its next child.
        std::vector<std::pair<const Qdm_Block*, std::size_t>> stack;
        open_block(view->GetBlock(), "top");
        stack.emplace_back(view->GetBlock(), 0);
        while (!stack.empty()) {
            auto& [block, next] = stack.back();
            if (next < block->blocks().size()) {
                const Qdm_Block* child = block->blocks()[next++];
                open_block(child, nullptr);
                stack.emplace_back(child, 0);
            } else {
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
    raw("logical", id_of(rec->logical()));
    raw("physical", id_of(rec->physical()));
    open("blocks", '[');
    for (const auto& cblock : rec->blocks())
        if (cblock->get_trash_type() < 0)
            raw(nullptr, "{ \"block\": " + id_of(cblock->GetParent()) +
                             ", \"members\": " + ids_of(cblock->members()) + " }");
    close(']');
    open("trashcans", '[');
    for (int type = 0; type < 3; ++type)
        if (const Qdh_MapCorrBlock* can = rec->trashcan(type))
            raw(nullptr, "{ \"type\": " + std::to_string(type) +
                             ", \"block\": " + id_of(can->GetParent()) +
                             ", \"members\": " + ids_of(can->members()) + " }");
    close(']');
    open("pins", '[');
    for (const auto& cpin : rec->pins()) {
        std::string members = "[";
        for (const Qdh_MapCorrPin::Member& member : cpin->members())
            members += std::string(members.size() > 1 ? ", " : "") +
                       "{ \"pin\": " + id_of(member.pin) +
                       ", \"inverted\": " + (member.inverted ? "true" : "false") + " }";
        raw(nullptr,
            "{ \"pin\": " + id_of(cpin->GetParent()) + ", \"members\": " + members + "] }");
    }
    close(']');
    open("merges", '[');
    for (const Qdm_NetworkMerge& merge : rec->merges())
        raw(nullptr, "{ \"kept\": " + id_of(merge.kept) + ", \"gone\": " + id_of(merge.gone) +
                         ", \"flag\": " + (merge.flag ? "true" : "false") + " }");
    close(']');
    close('}');
}

bool Writer::write(const Qdm_Qdm* root, std::string* error) {
    assign_ids(root);
    *out_ += '{';
    first_.push_back(true);
    raw("format", "\"kor-design-database\"");
    raw("version", "1");
    open("designs", '[');
    for (const Qdm_Design* design : root->designs()) {
        open(nullptr, '{');
        raw("id", id_of(design));
        raw("name", quote(design->GetName()));
        write_properties(design);
        open("views", '[');
        for (const Qdm_View* view : design->views())
            write_view(view);
        close(']');
        close('}');
    }
    close(']');
    open("correlations", '[');
    for (const auto& rec : root->corr_records())
        write_corr(rec.get());
    close(']');
    close('}');
    *out_ += '\n';
    if (!bad_text_.empty()) {
        *error = "the text \"" + bad_text_ + "\" is not valid UTF-8";
        return false;
    }
    return true;
}

} // namespace

bool qdm_write_text(const Qdm_Qdm* native, std::string* out, std::string* error) {
    out->clear();
    return Writer(out, nullptr).write(native, error);
}

bool qdm_write_file(const Qdm_Qdm* native, const char* file, std::string* error) {
    std::string tmp = std::string(file) + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // A new file gets the usual permissions, not the private ones of mkstemp.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* out = ::fdopen(fd, "w");
    std::string buf;
    bool ok = out && Writer(&buf, out).write(native, error);
    if (ok && std::fwrite(buf.data(), 1, buf.size(), out) != buf.size())
        ok = false;
    if (out && std::fclose(out) != 0)
        ok = false;
    if (!out)
        ::close(fd);
    if (ok && std::rename(tmp.c_str(), file) != 0)
        ok = false;
    if (!ok) {
        if (error->empty())
            *error = std::strerror(errno);
        std::remove(tmp.c_str());
    }
    return ok;
}
