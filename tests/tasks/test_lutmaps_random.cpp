// process_lutmaps on seeded random circuits of valid user maps: each map a cone of
// one to three look-up tables over at most as many outside signals as it has inputs,
// its root reading an inner signal on two pins at times, its phantom listing its
// inputs in any order, with unconnected inputs and at times another map's inner
// signal as an input its logic does not read; maps feed one another and tables
// outside the maps. The phantoms are made in three orders. Whatever the order, every
// map must pack into one table that reads only the map's inputs, without a message,
// and every observed signal computes what it did; a second run in one order writes
// the same dump, byte for byte.
//
// KOR_LUTMAP_SEEDS=N runs N seeds instead of the default few dozen, from
// KOR_LUTMAP_SEED0 (default 1): the larger sweep of a developer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "basmalutmap.h"
#include "lutmap_fixture.h"
#include "test_files.h"
#include "test_scale.h"

namespace {

struct Table {
    std::string name, eqn, out;
    std::vector<std::string> ins;
};

struct Map {
    std::string name, type, out;
    std::vector<std::string> ins; // phantom pins: "" unconnected
    std::vector<std::string> fanin;
};

// A random circuit: the tables in the order they are made, the maps.
struct MapCircuit {
    std::vector<std::string> inputs;
    std::vector<Table> tables;
    std::vector<Map> maps;
    std::vector<std::string> observed;
};

class MapGen {
public:
    explicit MapGen(std::uint32_t seed) : rng_(seed) {}

    MapCircuit make() {
        for (int i = 0; i < 6; ++i) {
            c_.inputs.push_back("a" + std::to_string(i));
            sources_.push_back(c_.inputs.back());
        }
        const int maps = 1 + pick(4);
        for (int m = 0; m < maps; ++m) {
            map("m" + std::to_string(m));
            if (chance(40))
                outside("x" + std::to_string(m));
        }
        // Unused phantom inputs on other maps' inner signals.
        for (Map& m : c_.maps)
            for (std::string& in : m.ins)
                if (in.empty() && !inner_.empty() && chance(40)) {
                    const std::string& n =
                        inner_[static_cast<std::size_t>(pick(static_cast<int>(inner_.size())))];
                    if (inner_of_[n] != m.name)
                        in = n;
                }
        return c_;
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    // A function of all the inputs: a chain of AND, OR and XOR over literals.
    std::string eqn(std::size_t n) {
        auto lit = [&](std::size_t i) {
            return std::string(chance(30) ? "!" : "") + "<" + std::to_string(i) + ">";
        };
        std::string e = lit(0);
        const char ops[] = {'*', '+', '@'};
        for (std::size_t i = 1; i < n; ++i)
            e = "(" + e + ops[pick(3)] + lit(i) + ")";
        return e;
    }
    std::vector<std::string> take(std::vector<std::string>& from, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n && !from.empty(); ++i) {
            const auto k = static_cast<std::size_t>(pick(static_cast<int>(from.size())));
            out.push_back(from[k]);
            from.erase(from.begin() + static_cast<std::ptrdiff_t>(k));
        }
        return out;
    }
    void table(const std::string& name, std::vector<std::string> ins, const std::string& out) {
        c_.tables.push_back({name, eqn(ins.size()), out, ins});
    }

    void map(const std::string& name) {
        const int k = 3 + pick(4);
        std::vector<std::string> pool = sources_;
        std::vector<std::string> fanin = take(pool, 2 + pick(k - 1));
        std::vector<std::string> left = fanin;
        std::vector<std::string> root_ins;
        const int inner = static_cast<int>(fanin.size()) >= 3 ? pick(3) : pick(2);
        for (int i = 0; i < inner && left.size() >= 2; ++i) {
            const std::string n = name + "_n" + std::to_string(i);
            table(name + "_l" + std::to_string(i), take(left, 2), n);
            inner_.push_back(n);
            inner_of_[n] = name;
            root_ins.push_back(n);
            if (chance(30))
                root_ins.push_back(n); // read twice
        }
        for (const std::string& s : left)
            root_ins.push_back(s);
        if (root_ins.size() < 2)
            root_ins.push_back(fanin.front());
        const std::string out = name + "_y";
        table(name + "_r", root_ins, out);
        c_.observed.push_back(out);
        sources_.push_back(out);
        std::vector<std::string> ins = fanin;
        ins.resize(static_cast<std::size_t>(k));
        std::shuffle(ins.begin(), ins.end(), rng_);
        const char* types[] = {"HMAP", "FMAP", "F5MAP", "F6MAP"};
        c_.maps.push_back({name, types[k - 3], out, ins, fanin});
    }
    void outside(const std::string& name) {
        std::vector<std::string> pool = sources_;
        table(name, take(pool, 1 + pick(2)), name + "_o");
        c_.observed.push_back(name + "_o");
        sources_.push_back(name + "_o");
    }

    std::mt19937 rng_;
    MapCircuit c_;
    std::vector<std::string> sources_, inner_;
    std::map<std::string, std::string> inner_of_;
};

// Builds the circuit with the phantoms in the given order, packs its maps, checks
// the outcome and returns the dump.
std::string pack(const MapCircuit& c, const std::vector<std::size_t>& order,
                 const std::string& file) {
    LutmapFixture t;
    for (const std::string& in : c.inputs)
        t.input(in.c_str());
    for (const Table& table : c.tables)
        t.lut(table.name.c_str(), table.eqn.c_str(), table.ins, table.out);
    for (const std::string& s : c.observed)
        t.observe(s.c_str());
    for (std::size_t i : order)
        t.map(c.maps[i].name, c.maps[i].type.c_str(), c.maps[i].ins, c.maps[i].out);
    t.cct->simulate();
    const std::map<std::string, std::string> before = lut_eval::eval_cct(t.cct, c.inputs);

    MA_PROCESS_LUTMAPS_TASK task;
    std::string tag = std::to_string(t.cct->get_tag());
    std::vector<char*> argv = {const_cast<char*>("process_lutmaps"), tag.data()};
    EXPECT_EQ(task.parseargs(2, argv.data()), 0);
    Port_MsgCapture capture;
    EXPECT_EQ(task.execute(), 0);
    EXPECT_EQ(messages(capture), std::vector<std::string>{"S:Processing FMAPs...\n"});
    EXPECT_EQ(t.cct->get_num_phantoms(), 0);

    const std::map<std::string, std::string> after = lut_eval::eval_cct(t.cct, c.inputs);
    for (const std::string& s : c.observed) {
        const auto now = after.find(s);
        EXPECT_EQ(now == after.end() ? "gone" : now->second, before.at(s)) << s;
    }
    for (const Map& m : c.maps) {
        MM_SIG* y = t.cct->find_sig_by_name(m.out.c_str());
        MM_PIN* driver = y ? y->get_single_drive_pin() : nullptr;
        if (!driver) {
            ADD_FAILURE() << m.name << ": its output has no single driver";
            continue;
        }
        MM_FRAG* root = driver->get_frag();
        for (std::int32_t i = 0; i < root->get_num_in_pins(); ++i) {
            MM_SIG* s = root->get_in_pin_by_count(i)->get_sig();
            EXPECT_TRUE(s && std::count(m.fanin.begin(), m.fanin.end(), s->get_name()))
                << m.name << " reads " << (s ? s->get_name() : "nothing");
        }
    }
    EXPECT_CCT_OK(t.cct);
    t.cct->write_mmm(file.c_str());
    return kor_test::read_all(file);
}

} // namespace

TEST(LutmapRandom, ValidMapsPackIntoOneTableEachWhateverThePhantomOrder) {
    const std::uint32_t seed0 = kor_test::env_number("KOR_LUTMAP_SEED0", 1);
    const std::uint32_t seeds = kor_test::env_number("KOR_LUTMAP_SEEDS", 40);
    const std::string file = kor_test::shared_temp_path("lutmap_random.mmm");
    for (std::uint32_t seed = seed0; seed < seed0 + seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const MapCircuit c = MapGen(seed).make();
        std::vector<std::size_t> order(c.maps.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const std::string first = pack(c, order, file);
        EXPECT_EQ(pack(c, order, file), first) << "a second run";
        std::mt19937 rng(seed);
        std::shuffle(order.begin(), order.end(), rng);
        pack(c, order, file);
        std::reverse(order.begin(), order.end());
        pack(c, order, file);
    }
}
