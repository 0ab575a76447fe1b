// Factory and circuit commands.
#pragma once

#include <cstdint>

#include "basmatask.h"

// `create_factory`: a new factory; the result is its tag.
class MA_CREATE_FACTORY_TASK : public MA_TASK {
public:
    const char* get_name() override { return "create_factory"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;
};

// `delete_factory <factory_tag>`: destroys the factory, which must carry no circuit.
class MA_DELETE_FACTORY_TASK : public MA_TASK {
public:
    const char* get_name() override { return "delete_factory"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t factory_tag_ = 0;
};

// `create_cct <factory_tag>`: a new empty circuit on the factory; the result is its tag.
class MA_CREATE_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "create_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t factory_tag_ = 0;
};

// `delete_cct <cct_tag>`: destroys the circuit; a complex frag's body is refused, since
// the complex frag owns it.
class MA_DELETE_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "delete_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// `cct_summary <cct_tag>`: accepts its tag and does nothing.
class MA_SUMMARY_TASK : public MA_TASK {
public:
    const char* get_name() override { return "cct_summary"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// ---- circuit text dump and whole-circuit simulation

// `dump_cct <cct_tag>`: prints the circuit's text dump, with its models.
class MA_DUMP_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "dump_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// `simulate_cct <cct_tag>`: simulates the whole circuit from scratch.
class MA_SIMULATE_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "simulate_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// `read_cct <cct_tag> <mmm_file> [lnd_file]`: reads a text dump into the circuit;
// the design file name is accepted and not used.
class MA_READ_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "read_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG mmm_file_;
    MA_NAME_ARG lnd_file_;
};

// `build_cct <cct_tag> <lnd_file>`: imports the design file, opened under the working
// name "mapexp.qdm".
class MA_BUILD_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "build_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG lnd_file_;
};

// `write_lnm <cct_tag> <lnm_name>`: the physical export into the named file.
class MA_WRITE_LNM_TASK : public MA_TASK {
public:
    const char* get_name() override { return "write_lnm"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG lnm_name_;
};

// `write_cct <cct_tag> <mmm_name>`: writes the circuit's text dump, with its models.
class MA_WRITE_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "write_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG mmm_name_;
};

// `read_qdm <cct_tag>`: imports the logical design that the host registered; a failed
// import ends the run.
class MA_READ_QDM_TASK : public MA_TASK {
public:
    const char* get_name() override { return "read_qdm"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// `write_qdm <cct_tag> [file_name]`: the physical export into the circuit's database;
// with a file name the database is also saved and moved to that name.
class MA_WRITE_QDM_FILE_TASK : public MA_TASK {
public:
    const char* get_name() override { return "write_qdm"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG file_name_;
};

// `read_physical <cct_tag>`: the old mapped-netlist reader over the logical-netlist design
// that the host registered; without one, status 1.
class MA_READ_PHYS_TASK : public MA_TASK {
public:
    const char* get_name() override { return "read_physical"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};
