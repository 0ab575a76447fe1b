/*
 * Formats messages, counts them and sends them on. A call through KOR_MSG stamps unit and line on
 * one shared object, expands its printf arguments and passes the text to issue, which serves the
 * current capture, the standard streams and the registered report streams in that order. The fatal
 * calls then go on to terminate, which runs the hook, or by default flushes and exits. Everything
 * shares one MsgState, made on first use.
 */
#include "port/port_msg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

struct MsgState {
    Port_MsgManData object;
    std::vector<Port_MsgStream*> streams;
    std::vector<std::pair<Port_MsgDispatcher::FlushCallback, void*>> flushes;
    Port_MsgDispatcher::TerminateHook hook = nullptr;
    Port_MsgCapture* capture = nullptr;
    // Read once, when the state is first made; setting KOR_DEBUG later changes nothing. An empty
    // value also counts as set.
    bool debug_on = std::getenv("KOR_DEBUG") != nullptr;
    std::uint64_t errors = 0;
};

// Construct-on-first-use and never destroyed: messages may be issued from
// any static initialiser or destructor.
MsgState& state() {
    static MsgState* s = new MsgState;
    return *s;
}

// Runs vsnprintf twice, first to measure and then to write. The measuring pass gets a copy because
// it uses up its va_list. An empty result and a formatting error both give an empty string.
std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

const char* prefix(Port_MsgLevel level) {
    switch (level) {
    case Port_MsgLevel::Debug:
        return "DEBUG";
    case Port_MsgLevel::Info:
        return "INFO";
    case Port_MsgLevel::Warning:
        return "WARNING";
    case Port_MsgLevel::Error:
        return "ERROR";
    case Port_MsgLevel::Internal:
        return "INTERNAL";
    default:
        return "";
    }
}

[[noreturn]] void default_hook(Port_MsgEnd end, int) {
    Port_MsgDispatcher::FlushAll();
    // _Exit runs no static destructors or atexit handlers and need not flush stdio, so the flush
    // has to come first. The message code does not affect the exit status.
    std::_Exit(end == Port_MsgEnd::Abort ? 4 : 3);
}

} // namespace

void Port_MsgStream::record(Port_MsgLevel level, const std::string& line) {
    switch (level) {
    case Port_MsgLevel::Error:
        ++errors_;
        break;
    case Port_MsgLevel::Warning:
        ++warnings_;
        break;
    case Port_MsgLevel::Internal:
        ++internals_;
        break;
    case Port_MsgLevel::Fatal:
    case Port_MsgLevel::UserFatal:
        ++fatals_;
        break;
    default:
        break;
    }
    write(level, line);
}

Port_MsgManData* Port_MsgManData::createObject(const char* subsystem, const char* unit, int line,
                                               const char* revision) {
    // Each call overwrites the same object, so a kept pointer would report the unit and line of
    // the latest call.
    Port_MsgManData& obj = state().object;
    obj.subsystem_ = subsystem ? subsystem : "";
    obj.unit_ = unit ? unit : "";
    obj.revision_ = revision ? revision : "";
    obj.line_ = line;
    return &obj;
}

void Port_MsgManData::issue(Port_MsgLevel level, int code, const std::string& text) {
    MsgState& s = state();
    std::string line;
    switch (level) {
    case Port_MsgLevel::Status:
        line = text;
        break;
    case Port_MsgLevel::Fatal:
    case Port_MsgLevel::UserFatal:
        line = "FATAL(" + std::to_string(code) + "): " + unit_ + ":" + std::to_string(line_) +
               ": " + text;
        if (line.empty() || line.back() != '\n')
            line += '\n';
        break;
    default:
        line =
            std::string(prefix(level)) + ": " + unit_ + ":" + std::to_string(line_) + ": " + text;
        break;
    }
    if (level == Port_MsgLevel::Error)
        ++s.errors;
    // The capture gets the bare text, without prefix, before the echo is decided. A silenced
    // message or a hidden debug message is therefore still recorded, and still reaches the report
    // streams.
    if (s.capture)
        s.capture->record({level, code, unit_, line_, text});
    bool echo = !(s.capture && s.capture->is_silent());
    if (level == Port_MsgLevel::Debug && !s.debug_on)
        echo = false;
    if (echo) {
        if (level == Port_MsgLevel::Status) {
            std::fputs(line.c_str(), stdout);
        } else {
            // Pushes out pending stdout text first, so that both streams keep issue order when
            // they share a terminal or file.
            std::fflush(stdout);
            std::fputs(line.c_str(), stderr);
        }
    }
    for (Port_MsgStream* stream : s.streams)
        stream->record(level, line);
}

// Declares text in the enclosing function, which must be variadic with fmt as its last named
// parameter.
#define PORT_FORMAT_TO(text)                                                                       \
    std::string text;                                                                              \
    do {                                                                                           \
        va_list args;                                                                              \
        va_start(args, fmt);                                                                       \
        text = vformat(fmt, args);                                                                 \
        va_end(args);                                                                              \
    } while (0)

void Port_MsgManData::issueFatal(int code, const char* fmt, ...) {
    PORT_FORMAT_TO(text);
    issue(Port_MsgLevel::Fatal, code, text);
    Port_MsgDispatcher::terminate(Port_MsgEnd::Fatal, code);
}

void Port_MsgManData::issueUserFatal(int code, const char* fmt, ...) {
    PORT_FORMAT_TO(text);
    issue(Port_MsgLevel::UserFatal, code, text);
    Port_MsgDispatcher::terminate(Port_MsgEnd::Fatal, code);
}

#define PORT_ISSUE_AT(name, level)                                                                 \
    void Port_MsgManData::name(const char* fmt, ...) {                                             \
        PORT_FORMAT_TO(text);                                                                      \
        issue(level, 0, text);                                                                     \
    }

PORT_ISSUE_AT(issueError, Port_MsgLevel::Error)
PORT_ISSUE_AT(issueWarning, Port_MsgLevel::Warning)
PORT_ISSUE_AT(issueInfo, Port_MsgLevel::Info)
PORT_ISSUE_AT(issueStatus, Port_MsgLevel::Status)
PORT_ISSUE_AT(issueDebug, Port_MsgLevel::Debug)
PORT_ISSUE_AT(issueInternal, Port_MsgLevel::Internal)

namespace {

// Bypasses issue: no prefix, no error count and no report streams. A capture still records the
// text as Status with an empty unit, even when echo is false.
void stub_text(const std::string& text, bool echo) {
    MsgState& s = state();
    if (s.capture)
        s.capture->record({Port_MsgLevel::Status, 0, "", 0, text});
    if (echo && !(s.capture && s.capture->is_silent()))
        std::fputs(text.c_str(), stdout);
}

} // namespace

void Port_MsgManData::debugStub(const char* fmt, ...) {
    PORT_FORMAT_TO(text);
    stub_text(text, true);
}

void Port_MsgManData::traceStub(const char* fmt, ...) {
    PORT_FORMAT_TO(text);
    stub_text(text, state().debug_on);
}

void Port_MsgDispatcher::AddStream(Port_MsgStream* stream) {
    state().streams.push_back(stream);
}

void Port_MsgDispatcher::RemoveStream(Port_MsgStream* stream) {
    auto& v = state().streams;
    // Takes out every entry for the stream, so one added twice is gone after one call.
    v.erase(std::remove(v.begin(), v.end(), stream), v.end());
}

void Port_MsgDispatcher::abort() {
    terminate(Port_MsgEnd::Abort, 0);
}

void Port_MsgDispatcher::SetTerminateHook(TerminateHook hook) {
    state().hook = hook;
}

void Port_MsgDispatcher::AddFlushCallback(FlushCallback callback, void* data) {
    state().flushes.emplace_back(callback, data);
}

void Port_MsgDispatcher::FlushAll() {
    // A callback may register another; walk a copy.
    auto flushes = state().flushes;
    // A callback registered during this walk waits for the next FlushAll. Stdio is flushed last so
    // that text the callbacks print goes out too.
    for (auto& [callback, data] : flushes)
        callback(data);
    std::fflush(nullptr);
}

std::uint64_t Port_MsgDispatcher::GetErrorsIssued() {
    return state().errors;
}

void Port_MsgDispatcher::terminate(Port_MsgEnd end, int code) {
    if (TerminateHook hook = state().hook)
        hook(end, code);
    // Reached with no hook set, or if a hook returns, so terminate itself does not return.
    default_hook(end, code);
}

Port_MsgDispatcherInit::Port_MsgDispatcherInit() {
    state();
}

// Captures nest: the new one takes over, and the outer one records nothing until this one's
// destructor puts it back. They must therefore be destroyed in reverse order of creation.
Port_MsgCapture::Port_MsgCapture(bool silence) : silence_(silence), outer_(state().capture) {
    state().capture = this;
}

Port_MsgCapture::~Port_MsgCapture() {
    state().capture = outer_;
}

std::vector<std::string> Port_MsgCapture::get_texts(Port_MsgLevel level) const {
    std::vector<std::string> texts;
    for (const Port_MsgRecord& rec : records_)
        if (rec.level == level)
            texts.push_back(rec.text);
    return texts;
}

void ut_assert_failed(const char* unit, int line, const char* expr) {
    Port_MsgManData::createObject("Korlib", unit, line, "")
        ->issueFatal(2, "assertion failed: %s\n", expr);
}
