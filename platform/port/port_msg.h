// Message layer: every report of the engine is issued on a message object
// made for one source unit and line, then echoed to the standard streams and
// to every registered report stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define PORT_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#define PORT_SCANF(fmt_index, first_arg) __attribute__((format(scanf, fmt_index, first_arg)))

enum class Port_MsgLevel { Status, Debug, Info, Warning, Error, Internal, Fatal, UserFatal };

// How a run ended through the message layer: a (user-)fatal message or abort().
enum class Port_MsgEnd { Fatal, Abort };

// A report stream: counts the messages by level and may keep their text.
class Port_MsgStream {
public:
    virtual ~Port_MsgStream() = default;
    void record(Port_MsgLevel level, const std::string& line);
    std::int32_t GetErrorCount() const { return errors_; }
    std::int32_t GetWarningCount() const { return warnings_; }
    std::int32_t GetInternalCount() const { return internals_; }
    std::int32_t GetFatalCount() const { return fatals_; }

protected:
    // Receives each message in the form it is echoed in.
    virtual void write(Port_MsgLevel, const std::string&) {}

private:
    std::int32_t errors_ = 0;
    std::int32_t warnings_ = 0;
    std::int32_t internals_ = 0;
    std::int32_t fatals_ = 0;
};

class Port_MsgManData {
public:
    // The returned object is owned by the layer and stays valid until the next call.
    static Port_MsgManData* createObject(const char* subsystem, const char* unit, int line,
                                         const char* revision);

    [[noreturn]] void issueFatal(int code, const char* fmt, ...) PORT_PRINTF(3, 4);
    [[noreturn]] void issueUserFatal(int code, const char* fmt, ...) PORT_PRINTF(3, 4);
    void issueError(const char* fmt, ...) PORT_PRINTF(2, 3);
    void issueWarning(const char* fmt, ...) PORT_PRINTF(2, 3);
    void issueInfo(const char* fmt, ...) PORT_PRINTF(2, 3);
    void issueStatus(const char* fmt, ...) PORT_PRINTF(2, 3);
    void issueDebug(const char* fmt, ...) PORT_PRINTF(2, 3);
    void issueInternal(const char* fmt, ...) PORT_PRINTF(2, 3);

    // Text without a message object, written to stdout as it stands: the
    // command library's usage texts and the reports its commands print.
    static void debugStub(const char* fmt, ...) PORT_PRINTF(1, 2);
    // A progress trace through the same channel, which reaches stdout only
    // with KOR_DEBUG set, like the debug messages.
    static void traceStub(const char* fmt, ...) PORT_PRINTF(1, 2);

private:
    void issue(Port_MsgLevel level, int code, const std::string& text);

    std::string subsystem_;
    std::string unit_;
    std::string revision_;
    int line_ = 0;
};

class Port_MsgDispatcher {
public:
    using TerminateHook = void (*)(Port_MsgEnd end, int code);
    using FlushCallback = void (*)(void* data);

    static void AddStream(Port_MsgStream* stream);
    static void RemoveStream(Port_MsgStream* stream);

    // Ends the run in an orderly way (status 4 with the default hook).
    [[noreturn]] static void abort();

    // The hook runs after a fatal message or abort(); it must not return.
    static void SetTerminateHook(TerminateHook hook);
    // Flushes run by the default hook before the process ends.
    static void AddFlushCallback(FlushCallback callback, void* data);
    // Runs every flush callback and flushes C stdio.
    static void FlushAll();
    // How many error messages were issued so far in the process.
    static std::uint64_t GetErrorsIssued();

    [[noreturn]] static void terminate(Port_MsgEnd end, int code);
};

// Constructed first by every unit's static initialisation; touches the layer's singletons.
class Port_MsgDispatcherInit {
public:
    Port_MsgDispatcherInit();
};

// One captured message.
struct Port_MsgRecord {
    Port_MsgLevel level;
    int code;
    std::string unit;
    int line;
    std::string text;
};

// Records every message issued while it lives (for tests); may silence the echo.
class Port_MsgCapture {
public:
    explicit Port_MsgCapture(bool silence = true);
    ~Port_MsgCapture();
    Port_MsgCapture(const Port_MsgCapture&) = delete;
    Port_MsgCapture& operator=(const Port_MsgCapture&) = delete;

    const std::vector<Port_MsgRecord>& get_records() const { return records_; }
    // Texts of the records at one level, in issue order.
    std::vector<std::string> get_texts(Port_MsgLevel level) const;
    void clear() { records_.clear(); }

    void record(const Port_MsgRecord& rec) { records_.push_back(rec); }
    bool is_silent() const { return silence_; }

private:
    std::vector<Port_MsgRecord> records_;
    bool silence_;
    Port_MsgCapture* outer_;
};

// Reports a failed UT_ASSERT: a fatal message naming the unit, line and expression.
[[noreturn]] void ut_assert_failed(const char* unit, int line, const char* expr);

// A unit defines KOR_UNIT and KOR_UNIT_REVISION once, then issues KOR_MSG->issue...(...).
#define KOR_MSG Port_MsgManData::createObject("Korlib", KOR_UNIT, __LINE__, KOR_UNIT_REVISION)
