/*
 * Runs small shell scripts through runBounded and checks the RunResult: how the run ended, its
 * exit code, its output and the time it took. Most runs go through runScript, which writes the
 * script into a ScratchFolder and sets the program path. The scripts report on descriptor 3, which
 * comes back as status, while standard error comes back as errors. The last test lays out folders
 * on disk and checks which file findProgram picks from a search path. Two tests change
 * process-wide state, the environment or the current folder, and put it back before they end.
 */
#include "signature/BoundedRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/signature/SignedFiles.h"

using namespace signature;
using namespace std::chrono_literals;
using signedfiles::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// A run of a shell script written for the test.
RunResult runScript(const ScratchFolder& dir, const std::string& body, RunRequest request = {}) {
    // program() returns the folder it wrote into, so the file name is added again here. The
    // request is taken by value, so a caller can use its own copy for a second run.
    request.program = dir.program("tool", "#!/bin/sh\n" + body + "\n") + "/tool";
    // The child sees just the variables listed, so a test that sets its own environment must bring
    // PATH along or the script will not find tools such as env.
    if (request.environment.empty()) request.environment = {"PATH=/usr/bin:/bin"};
    return runBounded(request);
}

// Whether a process is gone (or only a zombie waiting for its new parent).
bool gone(const std::string& pid) {
    // The third word is the state as long as the command name holds no space, as in "123 (sleep)
    // S". A file that cannot be read means the process has already been reaped.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string skip, state;
    if (!(stat >> skip >> skip >> state)) return true;
    return state == "Z" || state == "X";
}

}  // namespace

TEST(BoundedRun, ArgumentsReachItByteForByteWithoutAShell) {
    ScratchFolder dir;
    RunRequest request;
    // A shell on the way would expand, split or run several of these. The empty string counts too:
    // it must arrive as an argument of its own, printed as the final [].
    request.arguments = {"--", "-x", "a b", "$(id)", "*", "; rm -rf /", ""};
    const RunResult r = runScript(dir, "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >&3; done", request);
    ASSERT_EQ(r.end, RunResult::End::Exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.status, "[--]\n[-x]\n[a b]\n[$(id)]\n[*]\n[; rm -rf /]\n[]\n");
}

TEST(BoundedRun, OnlyTheEnvironmentAndDescriptorsGiven) {
    ScratchFolder dir;
    // A descriptor another part of the program opened without close-on-exec
    // (above the four the program is given).
    const int opened = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // F_DUPFD makes a copy without close-on-exec at the lowest free number from 20 up, so the
    // child would inherit it unless runBounded keeps it out.
    const int leaked = ::fcntl(opened, F_DUPFD, 20);
    ::close(opened);
    ASSERT_GE(leaked, 20);
    ::setenv("VELKO_SECRET_FROM_PARENT", "1", 1);
    RunRequest request;
    request.environment = {"ONLY=this", "PATH=/usr/bin:/bin"};
    // $$ is the script's own shell, so the check looks at the descriptors that really reached the
    // program.
    const RunResult r = runScript(dir,
                                  "env >&3\n"
                                  "[ -e /proc/$$/fd/" +
                                      std::to_string(leaked) +
                                      " ] && echo LEAKED >&3\n"
                                      "echo stdout-goes-nowhere",
                                  request);
    ::close(leaked);
    ::unsetenv("VELKO_SECRET_FROM_PARENT");
    ASSERT_EQ(r.end, RunResult::End::Exited);
    EXPECT_NE(r.status.find("ONLY=this\n"), std::string::npos);
    EXPECT_EQ(r.status.find("VELKO_SECRET_FROM_PARENT"), std::string::npos);
    EXPECT_EQ(r.status.find("LEAKED"), std::string::npos);
    EXPECT_EQ(r.status.find("stdout-goes-nowhere"), std::string::npos);
}

TEST(BoundedRun, InputIsTheDescriptorGiven) {
    ScratchFolder dir;
    const std::string data = dir.write("data", "the list's bytes\n");
    const int fd = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
    RunRequest request;
    request.input = fd;
    const RunResult r = runScript(dir, "cat >&3", request);
    ::close(fd);
    EXPECT_EQ(r.status, "the list's bytes\n");
    // Without one it reads nothing, never our own standard input.
    EXPECT_EQ(runScript(dir, "cat >&3").status, "");
}

TEST(BoundedRun, ExitStatusAndSignals) {
    ScratchFolder dir;
    const RunResult seven = runScript(dir, "exit 7");
    EXPECT_EQ(seven.end, RunResult::End::Exited);
    EXPECT_EQ(seven.exitCode, 7);
    // The shell signals itself, so this is a death by signal and must not be reported as an exit
    // with some code.
    EXPECT_EQ(runScript(dir, "kill -SEGV $$").end, RunResult::End::Signalled);
    RunRequest request;
    // Calls runBounded directly because runScript would create the file. A failed start carries
    // its errno, apart from the exit code a started program could return.
    request.program = (dir / "no-such-program").string();
    const RunResult missing = runBounded(request);
    EXPECT_EQ(missing.end, RunResult::End::NotStarted);
    EXPECT_EQ(missing.startError, ENOENT);
}

TEST(BoundedRun, HangingProgramAndItsChildrenAreKilledAtTheTimeout) {
    ScratchFolder dir;
    RunRequest request;
    request.timeout = 300ms;
    // The child keeps descriptor 3 open after its parent is gone.
    const RunResult r = runScript(dir, "/bin/sleep 30 &\necho $! >&3\nwait", request);
    EXPECT_EQ(r.end, RunResult::End::TimedOut);
    // The script waits on a sleep of 30 seconds, so ending within 5 shows that the timeout cut it
    // off.
    EXPECT_LT(r.took, 5s);
    // The script printed the child's pid. An empty one would make gone() open /proc//stat, the
    // file for the whole system, so it is ruled out before polling.
    std::string child = r.status;
    while (!child.empty() && child.back() == '\n') child.pop_back();
    ASSERT_FALSE(child.empty());
    // A killed process can stay visible for a moment, so its end is polled for up to 2 seconds
    // instead of checked once.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!gone(child) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone(child)) << "sleep " << child << " outlived the run";
}

TEST(BoundedRun, StopRequestEndsItAtOnce) {
    ScratchFolder dir;
    std::stop_source source;
    RunRequest request;
    request.stop = source.get_token();
    // Longer than the sleep of 30 seconds, so the timeout cannot be what ends this run early.
    request.timeout = 60s;
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        source.request_stop();
    });
    const RunResult r = runScript(dir, "exec /bin/sleep 30", request);
    // Must come before the end of the test: the thread uses source by reference, and destroying a
    // thread that was not joined ends the whole program.
    stopper.join();
    EXPECT_EQ(r.end, RunResult::End::Stopped);
    EXPECT_LT(r.took, 5s);
}

TEST(BoundedRun, OutputIsBounded) {
    ScratchFolder dir;
    RunRequest request;
    request.statusLimit = 4096;
    request.errorLimit = 1000;
    // The loop has no end of its own, so the run can finish this way only because status went past
    // its 4096 bytes.
    const RunResult flood = runScript(dir, "while :; do echo '[GNUPG:] NEWSIG' >&3; done", request);
    EXPECT_EQ(flood.end, RunResult::End::TooMuchOutput);
    EXPECT_LE(flood.status.size(), 4096u + 8192u);  // at most one read past the limit
    // Standard error past its limit is read and dropped; the run goes on.
    const RunResult chatty = runScript(dir, "head -c 200000 /dev/zero | tr '\\0' x >&2\necho done >&3", request);
    EXPECT_EQ(chatty.end, RunResult::End::Exited);
    // If reading stopped at 1000 bytes, the writer would block on a full pipe and the script would
    // not reach its last echo.
    EXPECT_EQ(chatty.status, "done\n");
    EXPECT_EQ(chatty.errors, std::string(1000, 'x'));
}

TEST(FindProgram, OnlyAbsoluteFoldersAndExecutableFiles) {
    ScratchFolder dir;
    const std::string good = dir.program("gpgv", "#!/bin/sh\n");
    dir.write("plain/gpgv", "not executable");
    // A folder usually has execute permission too, so a check of permissions alone would take this
    // one for a program.
    fs::create_directories(dir / "folder/gpgv");
    const std::string other = (dir / "other").string();
    fs::create_directories(other);
    // copy_file carries the permissions over, so the copy is executable as well and the order of
    // the search path decides between the two.
    fs::copy_file(good + "/gpgv", other + "/gpgv");
    const std::string plain = (dir / "plain").string(), folder = (dir / "folder").string();

    // The file without execute permission, the folder named gpgv and the empty entry are all
    // passed over; good then wins because it stands before other.
    EXPECT_EQ(findProgram("gpgv", plain + ":" + folder + "::" + good + ":" + other), good + "/gpgv");
    EXPECT_EQ(findProgram("gpgv", other + ":" + good), other + "/gpgv");
    EXPECT_FALSE(findProgram("gpgv", plain + ":" + folder));
    EXPECT_FALSE(findProgram("gpgv", ""));
    // The current folder is never searched, written as "." or as nothing.
    const std::string cwd = fs::current_path().string();
    // This folder does hold an executable gpgv, so a search of the current folder would find it
    // and fail the test.
    fs::current_path(good);
    EXPECT_FALSE(findProgram("gpgv", ".:bin::"));
    fs::current_path(cwd);
}
