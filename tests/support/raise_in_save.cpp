// Preloaded into kormap by the interrupt scenarios (tests/scripts, "#@ preload:"), so
// that they interrupt a save at a known point instead of racing it. With
// KOR_RAISE="SIGNAL FILE" (SIGNAL one of INT, TERM, HUP) the signal comes as a
// whole-file write of a file named FILE closes its temporary file FILE.XXXXXX,
// written but not yet in place; with KOR_RAISE="SIGNAL FILE after", right after the
// rename that puts the file in place.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct Request {
    int signal = 0;
    std::string file;
    bool after = false;
};

int signal_named(const std::string& name) {
    if (name == "INT")
        return SIGINT;
    if (name == "TERM")
        return SIGTERM;
    return name == "HUP" ? SIGHUP : 0;
}

Request read_request() {
    Request request;
    const char* text = std::getenv("KOR_RAISE");
    if (!text)
        return request;
    std::istringstream in(text);
    std::string name, when;
    in >> name >> request.file >> when;
    request.signal = signal_named(name);
    request.after = when == "after";
    return request;
}

const Request& request() {
    static const Request r = read_request();
    return r;
}

std::string base_name(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the descriptor is open on a temporary file FILE.XXXXXX.
bool is_temp_of_file(int fd) {
    char path[4096];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path)
        return false;
    const std::string name = base_name(std::string(path, static_cast<std::size_t>(n)));
    const std::string& file = request().file;
    return name.size() == file.size() + 7 && name.compare(0, file.size(), file) == 0 &&
           name[file.size()] == '.';
}

void raise_before_close(int fd) {
    if (request().signal && !request().after && fd >= 0 && is_temp_of_file(fd))
        std::raise(request().signal);
}

template <class F> F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The signal acts as it would from a terminal, whatever the test's parent ignores.
__attribute__((constructor)) void take_default_action() {
    if (request().signal)
        std::signal(request().signal, SIG_DFL);
}

} // namespace

extern "C" int close(int fd) {
    static const auto real_close = real<int (*)(int)>("close");
    raise_before_close(fd);
    return real_close(fd);
}

extern "C" int fclose(std::FILE* stream) {
    static const auto real_fclose = real<int (*)(std::FILE*)>("fclose");
    raise_before_close(stream ? ::fileno(stream) : -1);
    return real_fclose(stream);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real_rename = real<int (*)(const char*, const char*)>("rename");
    int result = real_rename(from, to);
    if (request().signal && request().after && to && base_name(to) == request().file)
        std::raise(request().signal);
    return result;
}
