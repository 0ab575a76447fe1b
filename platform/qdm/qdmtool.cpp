// qdmtool: "check FILE..." reports the first problem of each file that does not
// read; "canon FILE" rewrites a file in canonical form.
#include <cstdio>
#include <cstring>
#include <string>

#include "qdm.h"
#include "qdm_io.h"

namespace {

int usage() {
    std::fputs("usage: qdmtool check FILE...\n       qdmtool canon FILE\n", stderr);
    return 2;
}

// The file's database, or null after printing its first problem.
std::unique_ptr<Qdm_Qdm> load(Qdm* db, const char* file) {
    std::string error;
    std::unique_ptr<Qdm_Qdm> root = qdm_read_file(db, file, &error);
    if (!root)
        std::fprintf(stderr, "%s\n", error.c_str());
    return root;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    if (std::strcmp(argv[1], "check") == 0) {
        int status = 0;
        for (int i = 2; i < argc; ++i) {
            Qdm db(argv[i], "qdmtool", "1", false);
            if (!load(&db, argv[i]))
                status = 1;
        }
        return status;
    }
    if (std::strcmp(argv[1], "canon") == 0 && argc == 3) {
        Qdm db(argv[2], "qdmtool", "1", false);
        std::unique_ptr<Qdm_Qdm> root = load(&db, argv[2]);
        std::string error;
        if (!root)
            return 1;
        if (!qdm_write_file(root.get(), argv[2], &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
