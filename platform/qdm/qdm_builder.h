// A compact way to build design databases for tests and fixtures.
//
//     Qdm_Builder b;
//     Qdm_View* view = b.view(b.design("demo"), "EXPANDED");
//     Qdm_Block* top = b.top(view, "demo");
//     Qdm_Pin* a = b.pin(top, "A", Qdm_Pin::PIN_INPUT);
//     Qdm_Block* u1 = b.prim(top, "u1", 0, 1);       // a buffer with I0 and O
//     b.signal(top, "a", {a, u1->GetPin(0)});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "qdm/qdm.h"
#include "qdm/qdm_record.h"

class Qdm_Builder {
public:
    // A new database in memory, named by file when one is given.
    explicit Qdm_Builder(const char* file = nullptr);
    // Frees the database unless it was handed out with release().
    ~Qdm_Builder();
    Qdm_Builder(const Qdm_Builder&) = delete;
    Qdm_Builder& operator=(const Qdm_Builder&) = delete;

    // A database built from a JSON text; null after an error message.
    static Qdm* FromJson(const char* text);

    Qdm* get_qdm() const { return qdm_; }
    Qdm* release();

    Qdm_Design* design(const char* name);
    Qdm_View* view(Qdm_Design* design, const char* name);
    // The top block and child blocks; prim -1 is not a primitive, tag 0 untagged.
    Qdm_Block* top(Qdm_View* view, const char* name, int prim = -1, std::int32_t tag = 0);
    Qdm_Block* block(Qdm_Block* parent, const char* name, int prim = -1, std::int32_t tag = 0);
    // A primitive with inputs "I0".."I(n-1)" (pin type 0) and the output "O" (type 1).
    Qdm_Block* prim(Qdm_Block* parent, const char* name, int type, int inputs,
                    std::int32_t tag = 0);
    Qdm_Pin* pin(Qdm_Block* block, const char* name, Qdm_Pin::PIN_DIRECTION dir, int ptype = -1,
                 bool inverted = false);
    // A signal owned by the block with its own network, connected to the pins in order.
    Qdm_Signal* signal(Qdm_Block* owner, const char* name,
                       std::initializer_list<Qdm_Pin*> pins = {});
    void connect(Qdm_Signal* sig, Qdm_Pin* pin);
    void tag(Qdm_Network* net, std::int32_t tag);

    void prop(Qdm_PropertyHolder* holder, const char* name); // presence
    void prop(Qdm_PropertyHolder* holder, const char* name, std::int32_t value);
    void prop(Qdm_PropertyHolder* holder, const char* name, double value);
    void prop(Qdm_PropertyHolder* holder, const char* name, const char* value);
    void prop(Qdm_PropertyHolder* holder, const char* name,
              std::initializer_list<const char*> list);
    void prop_object(Qdm_PropertyHolder* holder, const char* name, Qdm_PropertyHolder* value);

    Qdm_ModularRecord* modular(Qdm_View* view, int state, const char* pim_path = nullptr);
    Qdh_Module* module(Qdm_View* view, Qdm_Block* block, Qdh_Module::KIND kind, const char* name,
                       const char* lnm = nullptr);

    bool save(const char* file = nullptr);

private:
    Qdm* qdm_;
};
