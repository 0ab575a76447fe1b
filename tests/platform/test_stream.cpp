/*
 * Checks buffered reading and writing through streams, and the operations that open, close,
 * replace and move files. A stream is bound to a descriptor given to its constructor, which the
 * caller closes, or by Port_File::open or open_whole; Port_File::close then ends the binding and
 * reports whether the text got out. The two ways of opening differ when a stream is dropped
 * without close: after open the text is still written, after open_whole the file keeps its earlier
 * contents. Fatal errors, terminating signals and a file size limit are tried out in child
 * processes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "port/port_file.h"
#include "port/port_msg.h"
#include "test_files.h"
#include "ut/ut_stream.h"

static const char KOR_UNIT[] = "teststream";
static const char KOR_UNIT_REVISION[] = "1.0";

namespace {

using kor_test::read_all;
using kor_test::shared_temp_path;
using kor_test::write_all;

// The read end of a pipe that holds text and is closed for writing.
int pipe_with(const std::string& text) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // Nobody reads yet, so the text has to fit in the pipe's capacity or this write would block.
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    return fds[0];
}

class StreamFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "kor_stream_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string dir_;
};

const rlim_t file_size_limit = 4096;

// Runs body in a child process whose files may not grow beyond the limit: a
// write past it fails as on a full disk, or, with `killed`, the signal the limit
// raises ends the child in the middle of the write. The child's wait status.
int run_limited(const std::function<int()>& body, bool killed) {
    // In a child, because a lowered hard limit would stay with the test program.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Ignored, the signal leaves the write to fail with an error; at its default it ends the
        // process.
        std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        rlimit limit{file_size_limit, file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // _Exit skips exit handlers and the flushing of stdio buffers the child inherited, so test
        // output is not printed twice. The body's result becomes the exit status.
        std::_Exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST(UtStream, ReadlineCountsLineEndsAndDiscardsWhatDoesNotFit) {
    std::string long_line(300, 'x');
    int fd = pipe_with("\nabc\n" + long_line + "\nlast");
    {
        // The 64-byte buffer makes the 300-character line span several refills.
        UT_STREAM in(fd, UT_STREAM::READ, 64);
        char buf[256];
        // The count includes the newline, so an empty line gives 1 and 0 is left to mean the end.
        EXPECT_EQ(in.readline(buf, sizeof buf), 1u);
        EXPECT_STREQ(buf, "");
        EXPECT_EQ(in.readline(buf, sizeof buf), 4u);
        EXPECT_STREQ(buf, "abc");
        // The count is that of the whole line, 300 + 1, though only 255 characters and the
        // terminator fit. The other 45 are dropped, and the next call starts at "last".
        EXPECT_EQ(in.readline(buf, sizeof buf), 301u);
        EXPECT_EQ(std::string(buf), long_line.substr(0, 255));
        EXPECT_FALSE(in.eof());
        EXPECT_EQ(in.readline(buf, sizeof buf), 4u);
        EXPECT_STREQ(buf, "last");
        EXPECT_EQ(in.readline(buf, sizeof buf), 0u);
        EXPECT_STREQ(buf, "");
        EXPECT_TRUE(in.eof());
    }
    ::close(fd);
}

TEST(UtStream, LongTokenComesInPiecesOrWhole) {
    std::string word(300, 'w');
    int fd = pipe_with("  " + word + "\n\t" + word + " y\n");
    {
        UT_STREAM in(fd, UT_STREAM::READ, 100);
        char buf[256];
        // Unlike a line, a token too long for the buffer is not cut: 255 characters come now and
        // the other 300 - 255 = 45 with the next call.
        EXPECT_EQ(in.readtoken(buf, sizeof buf), 255u);
        EXPECT_EQ(std::string(buf), word.substr(0, 255));
        EXPECT_EQ(in.readtoken(buf, sizeof buf), 45u);
        std::string token;
        EXPECT_EQ(in.readtoken(token), 300u);
        EXPECT_EQ(token, word);
        EXPECT_EQ(in.readtoken(token), 1u);
        EXPECT_EQ(token, "y");
        EXPECT_EQ(in.readtoken(buf, sizeof buf), 0u);
        EXPECT_STREQ(buf, "");
        EXPECT_TRUE(in.eof());
    }
    ::close(fd);
}

TEST(UtStream, TokenLeavesItsDelimiterForReadline) {
    // A comment token at the end of its line must not swallow the next line.
    int fd = pipe_with("//\nMM_CCT( // rest of line\nnext");
    {
        UT_STREAM in(fd, UT_STREAM::READ, 4096);
        char buf[256];
        in.readtoken(buf, sizeof buf);
        EXPECT_STREQ(buf, "//");
        EXPECT_EQ(in.readline(buf, sizeof buf), 1u);
        in.readtoken(buf, sizeof buf);
        EXPECT_STREQ(buf, "MM_CCT(");
        in.readtoken(buf, sizeof buf);
        EXPECT_STREQ(buf, "//");
        std::string rest;
        // The space before "rest" is still there, since the token stopped in front of it: 13
        // characters and the newline make 14.
        EXPECT_EQ(in.readline(rest), 14u);
        EXPECT_EQ(rest, " rest of line");
        EXPECT_EQ(in.readline(rest), 4u);
        EXPECT_EQ(rest, "next");
    }
    ::close(fd);
}

TEST(UtStream, SetfoffsetFailsOnAPipe) {
    int fd = pipe_with("data\n");
    {
        UT_STREAM in(fd, UT_STREAM::READ, 4096);
        EXPECT_FALSE(in.setfoffset(0));
        char buf[16];
        // The failed call must not disturb the stream: "data" and its newline are still to be
        // read.
        EXPECT_EQ(in.readline(buf, sizeof buf), 5u);
    }
    ::close(fd);
    UT_STREAM unbound(UT_STREAM::READ, 4096);
    EXPECT_FALSE(unbound.setfoffset(0));
}

TEST_F(StreamFiles, SetfoffsetRewindsAFile) {
    write_all(path("in"), "one\ntwo\n");
    UT_PTRFILE in(UT_STREAM::READ);
    ASSERT_TRUE(Port_File::open(path("in").c_str(), &in, 1));
    std::string line;
    in.readline(line);
    in.readline(line);
    EXPECT_EQ(in.readline(line), 0u);
    EXPECT_TRUE(in.eof());
    // Offset 4 is the start of "two", after "one" and its newline. Moving also clears the
    // end-of-file state.
    EXPECT_TRUE(in.setfoffset(4));
    EXPECT_FALSE(in.eof());
    in.readline(line);
    EXPECT_EQ(line, "two");
    EXPECT_TRUE(in.setfoffset(0));
    in.readline(line);
    EXPECT_EQ(line, "one");
}

TEST_F(StreamFiles, NextStreamOnADescriptorGoesOnWhereTheLastStopped) {
    // As an interactive loop does on standard input: a new stream per line.
    write_all(path("in"), "one\ntwo\n");
    int fd = ::open(path("in").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string line;
    for (const char* expected : {"one", "two"}) {
        // The 4096-byte buffer has room for both lines, so whatever the first stream read ahead
        // must still reach the second one.
        UT_STREAM in(fd, UT_STREAM::READ, 4096);
        // Offset 0 stands for the place where this stream took over, not the start of the file;
        // otherwise the second pass would read "one" again.
        ASSERT_TRUE(in.setfoffset(0));
        EXPECT_EQ(in.readline(line), 4u);
        EXPECT_EQ(line, expected);
    }
    UT_STREAM in(fd, UT_STREAM::READ, 4096);
    EXPECT_TRUE(in.setfoffset(0));
    EXPECT_EQ(in.readline(line), 0u);
    ::close(fd);
}

TEST_F(StreamFiles, WritingNewFileAppendAndNumbers) {
    write_all(path("out"), "old contents that must go\n");
    {
        // A buffer of 8 bytes makes the numbers and texts below cross its end several times.
        UT_PTRFILE out(UT_STREAM::NEW_FILE, 8);
        ASSERT_TRUE(Port_File::open(path("out").c_str(), &out, 1));
        out << "tag " << 12 << " " << static_cast<short>(-3) << " " << -2147483648L << "\n";
        out.write("0123456789abcdef", 16); // larger than the buffer
        out.put('\n');
        EXPECT_TRUE(Port_File::close(&out));
        EXPECT_FALSE(out.is_bound());
    }
    {
        UT_STREAM out(UT_STREAM::APPEND, 4096);
        ASSERT_TRUE(Port_File::open(path("out").c_str(), &out, 1));
        out << "more\n";
        // The destructor flushes and closes.
    }
    EXPECT_EQ(read_all(path("out")), "tag 12 -3 -2147483648\n0123456789abcdef\nmore\n");
    // An append stream creates a missing file, even when nothing is written.
    UT_STREAM fresh(UT_STREAM::APPEND, 4096);
    ASSERT_TRUE(Port_File::open(path("new").c_str(), &fresh, 1));
    EXPECT_TRUE(Port_File::close(&fresh));
    EXPECT_TRUE(Port_File::exist(path("new").c_str()));
}

TEST_F(StreamFiles, OpenRefusesWhatItCannotBind) {
    UT_PTRFILE in(UT_STREAM::READ);
    EXPECT_FALSE(Port_File::open(nullptr, &in, 1));
    EXPECT_FALSE(Port_File::open(path("missing").c_str(), &in, 1));
    EXPECT_FALSE(Port_File::open(dir_.c_str(), &in, 1));
    EXPECT_FALSE(Port_File::open(path("x").c_str(), nullptr, 1));
    write_all(path("a"), "a");
    ASSERT_TRUE(Port_File::open(path("a").c_str(), &in, 1));
    // The stream is still bound to "a", so a second open is refused.
    EXPECT_FALSE(Port_File::open(path("a").c_str(), &in, 1));
    EXPECT_FALSE(Port_File::close(nullptr));
    UT_PTRFILE out(UT_STREAM::NEW_FILE);
    EXPECT_FALSE(Port_File::open(path("no_dir/out").c_str(), &out, 1));
    EXPECT_FALSE(Port_File::close(&out));
    // Writing to an unbound stream or a read stream goes nowhere and says so.
    EXPECT_FALSE(out.write("x"));
    EXPECT_FALSE(out.flush());
    EXPECT_FALSE(in.write("x"));
}

// One file under two names: through "..", a symbolic link, or before it exists.
TEST_F(StreamFiles, IsSameFileResolvesBothNames) {
    write_all(path("a"), "a");
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_symlink(path("a"), path("link"));
    struct Case {
        std::string a, b;
        bool same;
    };
    // In the third pair neither file exists, so there is no inode to compare and the folders have
    // to be resolved instead.
    const Case cases[] = {
        {path("a"), path("sub/../a"), true},     {path("link"), path("a"), true},
        {path("new"), path("sub/../new"), true}, {path("a"), path("b"), false},
        {path("a"), path("sub"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Port_File::is_same_file(c.a.c_str(), c.b.c_str()), c.same) << c.a << " " << c.b;
    EXPECT_FALSE(Port_File::is_same_file(nullptr, path("a").c_str()));
    EXPECT_FALSE(Port_File::is_same_file(path("a").c_str(), nullptr));
}

TEST(UtStream, CloseReportsAFailedWrite) {
    if (!Port_File::exist("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    UT_PTRFILE out(UT_STREAM::NEW_FILE);
    // /dev/full opens like a file, but writes to it fail for lack of space, so the loss has to
    // show at close.
    ASSERT_TRUE(Port_File::open("/dev/full", &out, 1));
    out << "lost";
    EXPECT_FALSE(Port_File::close(&out));
}

TEST(UtStream, Descriptor1KeepsCallOrderWithStatusMessages) {
    testing::internal::CaptureStdout();
    {
        UT_STREAM out(1, UT_STREAM::NEW_FILE, 4096);
        // Held back in the 4096-byte buffer, this would come out after the message, as "bac".
        out << "a";
        KOR_MSG->issueStatus("b");
        out << "c\n";
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\n");
}

TEST(UtStream, FatalFlushesEveryOpenStream) {
    std::string path = shared_temp_path("fatal_flush");
    // The stream is neither closed nor deleted, so its text can reach the file only through the
    // fatal exit, which runs in a child process. Status 9 would mean that the file did not open.
    EXPECT_EXIT(
        {
            UT_StreamInit init;
            auto* out = new UT_PTRFILE(UT_STREAM::NEW_FILE);
            if (!Port_File::open(path.c_str(), out, 1))
                std::_Exit(9);
            *out << "written before the fatal\n";
            KOR_MSG->issueFatal(2, "stop\n");
        },
        ::testing::ExitedWithCode(3), "FATAL\\(2\\): teststream:[0-9]+: stop");
    EXPECT_EQ(read_all(path), "written before the fatal\n");
    std::remove(path.c_str());
}

TEST_F(StreamFiles, FileTests) {
    std::string file = path("f");
    write_all(file, "x");
    EXPECT_TRUE(Port_File::exist(file.c_str()));
    EXPECT_TRUE(Port_File::canread(file.c_str()));
    EXPECT_TRUE(Port_File::canwrite(file.c_str()));
    EXPECT_TRUE(Port_File::exist(dir_.c_str()));
    // A folder counts as neither readable nor writable here, although its permissions allow both.
    EXPECT_FALSE(Port_File::canread(dir_.c_str()));
    EXPECT_FALSE(Port_File::canwrite(dir_.c_str()));
    EXPECT_FALSE(Port_File::exist(path("g").c_str()));
    EXPECT_FALSE(Port_File::canread(path("g").c_str()));
    // A missing file counts as writable when its folder could take it; in a missing folder it does
    // not.
    EXPECT_TRUE(Port_File::canwrite(path("g").c_str()));
    EXPECT_FALSE(Port_File::canwrite(path("no_dir/g").c_str()));
    for (auto probe : {Port_File::exist, Port_File::canread, Port_File::canwrite})
        EXPECT_FALSE(probe(nullptr));
}

// Only a regular file can be read as a design: a FIFO without a writer would block.
TEST_F(StreamFiles, CanreadRefusesWhatIsNoRegularFile) {
    std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(Port_File::exist(fifo.c_str()));
    EXPECT_FALSE(Port_File::canread(fifo.c_str()));
    EXPECT_FALSE(Port_File::canread("/dev/null"));
    std::remove(fifo.c_str());
}

TEST_F(StreamFiles, RenameMovesAFile) {
    write_all(path("from"), "db");
    write_all(path("to"), "old");
    EXPECT_TRUE(Port_File::rename(path("from").c_str(), path("to").c_str()));
    EXPECT_FALSE(Port_File::exist(path("from").c_str()));
    EXPECT_EQ(read_all(path("to")), "db");
    // The source is gone after the first move, so the same call now fails.
    EXPECT_FALSE(Port_File::rename(path("from").c_str(), path("to").c_str()));
    EXPECT_FALSE(Port_File::rename(nullptr, path("to").c_str()));
    EXPECT_FALSE(Port_File::rename(path("to").c_str(), nullptr));
}

TEST(UtStream, TokenBufferTooSmallToProgressIsFatal) {
    int fd = pipe_with("word");
    UT_STREAM in(fd, UT_STREAM::READ, 4096);
    char buf[1];
    // One byte has room only for the terminator, so a call could return no characters, the same as
    // at the end of data. The exit happens in a child, and this process goes on to close the pipe.
    EXPECT_EXIT(in.readtoken(buf, sizeof buf), ::testing::ExitedWithCode(3),
                "assertion failed: buf && size >= 2");
    ::close(fd);
}

// ---- whole-file writing: a file is replaced only by a write that completed

TEST_F(StreamFiles, WholeFileReplacesTheFileOnlyWhenClosed) {
    write_all(path("out"), "good\n");
    {
        UT_PTRFILE out(UT_STREAM::NEW_FILE, 8);
        ASSERT_TRUE(Port_File::open_whole(path("out").c_str(), &out));
        out << "the new text, longer than the buffer\n";
        out.flush();
        // Even flushed text stays out of the file until close puts the new version in place.
        EXPECT_EQ(read_all(path("out")), "good\n");
        EXPECT_TRUE(Port_File::close(&out));
    }
    EXPECT_EQ(read_all(path("out")), "the new text, longer than the buffer\n");
    EXPECT_EQ(names(), std::vector<std::string>{"out"});

    // A stream given up without close leaves the file and no temporary file.
    {
        UT_PTRFILE out(UT_STREAM::NEW_FILE);
        ASSERT_TRUE(Port_File::open_whole(path("out").c_str(), &out));
        out << "abandoned";
    }
    EXPECT_EQ(read_all(path("out")), "the new text, longer than the buffer\n");
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
}

TEST_F(StreamFiles, WholeFileKeepsWhatTheFileIs) {
    // Its permissions, a link to it, and a device written in place.
    write_all(path("out"), "old");
    ::chmod(path("out").c_str(), 0640);
    // The link's target is relative, so it must be resolved from the link's folder, not the
    // current one.
    ASSERT_EQ(::symlink("out", path("link").c_str()), 0);
    UT_PTRFILE out(UT_STREAM::NEW_FILE);
    ASSERT_TRUE(Port_File::open_whole(path("link").c_str(), &out));
    out << "new";
    ASSERT_TRUE(Port_File::close(&out));
    EXPECT_EQ(read_all(path("out")), "new");
    // A rename onto the link itself would have put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
    struct stat st;
    ASSERT_EQ(::stat(path("out").c_str(), &st), 0);
    // The text was written to a new file, so the old mode has to be carried over to it.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    UT_PTRFILE null(UT_STREAM::NEW_FILE);
    ASSERT_TRUE(Port_File::open_whole("/dev/null", &null));
    null << "gone";
    EXPECT_TRUE(Port_File::close(&null));

    UT_PTRFILE nowhere(UT_STREAM::NEW_FILE);
    EXPECT_FALSE(Port_File::open_whole(path("no_dir/out").c_str(), &nowhere));
    EXPECT_FALSE(Port_File::open_whole(dir_.c_str(), &nowhere));
    UT_PTRFILE reader(UT_STREAM::READ);
    EXPECT_FALSE(Port_File::open_whole(path("out").c_str(), &reader));
    // Root may write whatever the permission bits say, so the last check needs an ordinary user.
    if (::geteuid() != 0) {
        ::chmod(path("out").c_str(), 0440);
        // The folder would allow a replacement, so the file's own permission has to be asked.
        EXPECT_FALSE(Port_File::open_whole(path("out").c_str(), &nowhere));
    }
}

// Each way a write can stop short: the file keeps its earlier text, and a failed
// write says so.
TEST_F(StreamFiles, WholeFileAWriteCutShortLeavesTheEarlierText) {
    const std::string big(4 * file_size_limit, 'x');
    struct Case {
        const char* what;
        UT_STREAM::Access access;
        bool killed;
    };
    const Case cases[] = {
        {"a new file on a full disk", UT_STREAM::NEW_FILE, false},
        {"a new file killed in the write", UT_STREAM::NEW_FILE, true},
        {"an append on a full disk", UT_STREAM::APPEND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_all(path("out"), "the earlier text\n");
        // The child returns 0 only if the failure was reported: 2 means the file did not open, 1
        // that close claimed success.
        int status = run_limited(
            [&] {
                UT_PTRFILE out(c.access);
                if (!Port_File::open_whole(path("out").c_str(), &out))
                    return 2;
                out.write(big.data(), big.size());
                return Port_File::close(&out) ? 1 : 0;
            },
            c.killed);
        if (c.killed) {
            // A killed child has no chance to clean up, so the names in the folder are not checked
            // here.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(names(), std::vector<std::string>{"out"});
        }
        EXPECT_EQ(read_all(path("out")), "the earlier text\n");
        // Emptied so that a temporary file left by the killed child cannot upset the next case.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
    }
}

// A handler of a terminating signal removes the temporary file of every write under
// way, and counts the writes that put their file in place.
TEST_F(StreamFiles, WholeFileWritesUnderWayAreAbandonedOnASignal) {
    write_all(path("out"), "the earlier text\n");
    pid_t pid = ::fork();
    if (pid == 0) {
        // The count of finished writes leaves the child as its exit status. _Exit may be called in
        // a signal handler, unlike exit.
        std::signal(SIGTERM, [](int) {
            Port_File::abandon_writes();
            std::_Exit(static_cast<int>(Port_File::get_finished_writes()));
        });
        UT_PTRFILE done(UT_STREAM::NEW_FILE);
        UT_PTRFILE out(UT_STREAM::NEW_FILE);
        std::string temp;
        // A write begun at the lower level, without a stream; it is never finished, so "raw" must
        // not appear.
        int fd = Port_File::begin_write(path("raw").c_str(), &temp);
        if (!Port_File::open_whole(path("done").c_str(), &done) ||
            !Port_File::open_whole(path("out").c_str(), &out) || fd < 0)
            std::_Exit(99);
        done << "complete";
        out << "cut short";
        // One write is in place and another has its text flushed but is not closed, so the signal
        // finds both states. Statuses 97 to 99 tell a broken setup apart from a count.
        if (!Port_File::close(&done) || !out.flush())
            std::_Exit(98);
        std::raise(SIGTERM);
        std::_Exit(97);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"done", "out"}));
    EXPECT_EQ(read_all(path("out")), "the earlier text\n");
}

// A move across file systems copies whole, then removes the original.
TEST_F(StreamFiles, RenameAcrossFileSystemsCopiesWhole) {
    const char* other_fs = "/dev/shm";
    struct stat here, there;
    // Within one file system a plain rename would succeed and the copying would not be tested.
    if (::stat(dir_.c_str(), &here) != 0 || ::stat(other_fs, &there) != 0 ||
        here.st_dev == there.st_dev || ::access(other_fs, W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    // This folder is shared and not cleaned by the fixture, so the process id keeps runs apart.
    const std::string from = std::string(other_fs) + "/kor_whole_" + std::to_string(::getpid());
    write_all(from, "moved");
    write_all(path("to"), "old");
    EXPECT_TRUE(Port_File::rename(from.c_str(), path("to").c_str()));
    EXPECT_EQ(read_all(path("to")), "moved");
    EXPECT_FALSE(Port_File::exist(from.c_str()));
    // The copy left no temporary file next to the target.
    EXPECT_EQ(names(), std::vector<std::string>{"to"});
}
