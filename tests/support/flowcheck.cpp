// flowcheck: checks that a mapped design file's physical view computes what its
// logical view computes (see flow_check.h).
//
//     flowcheck [--seed N] [--vectors N] FILE.qdb
//
// Exit status 0 when equivalent, 1 with one line per problem, 2 for a usage error
// or a file that cannot be read or holds no mapped view, 3 when a loop of the
// design gives no verdict.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flow_check.h"

namespace {

const char usage_line[] = "usage: flowcheck [--seed N] [--vectors N] FILE.qdb\n";

const char help_text[] =
    "Checks that the physical view of a mapped design file computes what its logical\n"
    "view computes: both are simulated on the same seeded random vectors and compared\n"
    "at the pads, the flip-flop, latch and black-box inputs and the correlated pins\n"
    "(docs/flowcheck.md).\n"
    "  --seed N      the seed of the vectors (default 1)\n"
    "  --vectors N   how many vectors, rounded up to a multiple of 64 (default 256)\n"
    "  -h, --help    print this text and exit\n"
    "      --version print the version and exit\n"
    "Exit status: 0 equivalent; 1 not equivalent (one line per problem); 2 usage error,\n"
    "or a file that does not read or holds no mapped view; 3 no verdict (a loop of the\n"
    "design that no bidirectional pad, bus or ROM output cuts).\n";

const char version_text[] = "flowcheck 1.0\n";

// The values are the process exit codes themselves, returned from main by implicit conversion, so
// renumbering them changes what callers of the tool see.
enum Status { equivalent = 0, different = 1, unusable = 2, undecided = 3 };

// Returns the exit status so that main can report and leave in one statement; a temporary string's
// text passed as why lives until the call returns.
int usage(const char* why) {
    std::fprintf(stderr, "flowcheck: %s\n%s", why, usage_line);
    return unusable;
}

// A whole decimal number, or false.
bool number(const char* text, unsigned long long* value) {
    // strtoull takes a leading minus and wraps, turning -1 into the largest value; null arrives
    // when the option is the last argument.
    if (!text || !*text || *text == '-')
        return false;
    char* end = nullptr;
    // strtoull leaves errno alone on success, so a stale error would otherwise read as overflow.
    errno = 0;
    *value = std::strtoull(text, &end, 10);
    // Text without digits leaves end at its start and "12x" leaves it at the x, so both fail here.
    return errno == 0 && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    unsigned long long seed = 1, vectors = 256;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Acts as soon as it is reached: a bad argument before it still gives status 2, while
        // later ones are not looked at.
        if (arg == "-h" || arg == "--help" || arg == "--version") {
            std::fputs(arg == "--version" ? version_text : usage_line, stdout);
            if (arg != "--version")
                std::fputs(help_text, stdout);
            return equivalent;
        }
        if (arg == "--seed" || arg == "--vectors") {
            unsigned long long* value = arg == "--seed" ? &seed : &vectors;
            if (!number(i + 1 < argc ? argv[i + 1] : nullptr, value))
                return usage((arg + " takes a whole number").c_str());
            // Steps over the value, which would otherwise be taken as the file name.
            ++i;
        } else if (arg.rfind("-", 0) == 0 || file) {
            // Reached by an unknown option, a lone "-" or a second file name.
            return usage(("unexpected argument " + arg).c_str());
        } else {
            file = argv[i];
        }
    }
    if (!file)
        return usage("no file given");
    // The upper bound, 2^24, also keeps the narrowing to int below lossless; 0 parses as a number
    // and is refused here.
    if (vectors < 1 || vectors > (1u << 24))
        return usage("--vectors takes 1 to 16777216");
    FlowCheckResult result = check_mapped_design(file, seed, static_cast<int>(vectors));
    // Tested before the verdict, so an unusable file prints nothing on stdout.
    if (!result.input_error.empty()) {
        std::fprintf(stderr, "flowcheck: %s\n", result.input_error.c_str());
        return unusable;
    }
    for (const std::string& problem : result.problems)
        std::printf("flowcheck: %s: %s\n", file, problem.c_str());
    const std::size_t n = result.problems.size();
    const std::string verdict = result.ok           ? "equivalent"
                                : result.no_verdict ? "no verdict"
                                                    : "not equivalent, " + std::to_string(n) +
                                                          (n == 1 ? " problem" : " problems");
    std::printf("flowcheck: %s: %d vectors, seed %llu: %s\n", file, result.vectors, result.seed,
                verdict.c_str());
    // ok takes precedence over no_verdict, in the same order as the verdict text above, so text
    // and status agree.
    return result.ok ? equivalent : result.no_verdict ? undecided : different;
}
