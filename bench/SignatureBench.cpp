// What checking a list's signature adds to checking the list: a 10 KB
// SHA256SUMS naming 100 files of 64 KiB, checked as the command line's -c
// does (read the list, SHA-256 of every file it names, compare), alone and
// together with verifying its detached signature with gpgv (keys folder
// read, gpgv started, its status judged), the two alternating so both see
// the same machine. The key and signature are made first with gpg in a
// temporary home whose agent is stopped before the timing starts.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Digest.h"
#include "engine/FileReader.h"
#include "signature/BoundedRun.h"
#include "signature/Verifier.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A line of the list is 64 hex digits, two spaces, a 33-character name and a newline, 100 bytes,
// so 100 files give a list of 10000 bytes. Changing this count or the name pattern changes how
// much text gets signed.
constexpr int kFiles = 100;
constexpr std::size_t kFileSize = 64 * 1024;

// A file that can't be opened reads as an empty string, which checkList then counts as no matches.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hashes the file as it is read: fileBytes hands each piece to the sink, whose lambda captures
// nothing and gets the Digest back through the void pointer. A failed read returns an empty
// string, which can't equal a 64-digit field, so the file counts as a mismatch.
std::string sha256Of(const std::string& path) {
    Digest digest(DigestAlgorithm::Sha256);
    const ByteSink sink{
        [](void* d, const std::uint8_t* data, std::size_t size) { static_cast<Digest*>(d)->update(data, size); },
        &digest};
    if (fileBytes(path, sink).status != FileCrcResult::Status::Ok) return {};
    return digest.finishHex();
}

// The list checked as -c checks it; the number of files that match.
int checkList(const std::string& list, const fs::path& folder) {
    int ok = 0;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        // 64 digits, two separators and at least one character of name make 67. Shorter lines are
        // skipped, since substr(66) throws on a line under 66 characters.
        if (line.size() < 67) continue;
        if (sha256Of((folder / line.substr(66)).string()) == line.substr(0, 64)) ++ok;
    }
    return ok;
}

// True only when the program exited by itself with code 0; any other end, or a nonzero code,
// prints what it wrote as errors and returns false.
bool run(const std::string& program, const std::string& home, std::vector<std::string> arguments) {
    signature::RunRequest request;
    request.program = program;
    request.arguments = std::move(arguments);
    request.environment = {"GNUPGHOME=" + home, "PATH=/usr/bin:/bin", "LC_ALL=C"};
    request.timeout = std::chrono::seconds(60);
    const signature::RunResult r = signature::runBounded(request);
    if (r.end != signature::RunResult::End::Exited || r.exitCode != 0) {
        std::fprintf(stderr, "%s failed: %s\n", program.c_str(), r.errors.c_str());
        return false;
    }
    return true;
}

// CPU milliseconds (user + system) of this process or of its ended children.
double cpuMs(int who) {
    // The kernel adds a child's time to RUSAGE_CHILDREN only once that child has been waited for.
    // Both counters run from process start, so callers take a difference.
    rusage u{};
    ::getrusage(who, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) /
           1e3;
}

// Takes a copy because sorting reorders it. An even count gives the upper middle value: index 2 of
// 4. The vector must not be empty, which at least one round ensures.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Text that isn't a number becomes 0 and is raised to 1. The default of 21 is odd, so the
    // median has ten rounds on each side.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const char* pathVar = std::getenv("PATH");
    const auto gpgProgram = signature::findProgram("gpg", pathVar ? pathVar : "");
    const auto gpgconf = signature::findProgram("gpgconf", pathVar ? pathVar : "");
    if (!gpgProgram || !gpgconf) {
        std::fprintf(stderr, "needs gpg and gpgconf (Debian package gnupg)\n");
        return 1;
    }

    // mkdtemp overwrites the X characters in place, so this must be a writable string, and dir is
    // taken from it only afterwards.
    std::string pattern = "/tmp/velko-signature-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    const fs::path home = dir / "gnupg", data = dir / "data", keys = dir / "keys";
    fs::create_directories(data);
    fs::create_directories(keys);
    fs::create_directory(home);
    // gpg warns about a home that group or others can enter, so only the owner keeps access.
    fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);

    // The files and their list.
    std::string list;
    // A fixed seed gives the same bytes on every run; it carries on from file to file, so the
    // files differ from each other.
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < kFiles; ++i) {
        std::string bytes(kFileSize, '\0');
        for (char& b : bytes) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            b = static_cast<char>(seed >> 24);
        }
        char name[64];
        std::snprintf(name, sizeof name, "velko-bench-release-%03d-amd64.iso", i);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before sha256Of reads them back.
        std::ofstream(data / name, std::ios::binary) << bytes;
        list += sha256Of((data / name).string()) + "  " + name + "\n";
    }
    std::ofstream(data / "SHA256SUMS", std::ios::binary) << list;

    const std::string h = home.string();
    auto gpg = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--batch", "--quiet", "--homedir", h});
        return run(*gpgProgram, h, std::move(arguments));
    };
    // The order matters: signing and exporting both need the key, and && stops at the first step
    // that fails. The exported key lands in the folder that the verifier and the bare gpgv run
    // both use.
    const bool made =
        gpg({"--passphrase", "", "--quick-gen-key", "Velko Bench <bench@test.invalid>", "ed25519", "sign", "never"}) &&
        gpg({"--local-user", "bench@test.invalid", "--armor", "--output", (data / "SHA256SUMS.sign").string(),
             "--detach-sign", (data / "SHA256SUMS").string()}) &&
        gpg({"--output", (keys / "bench.gpg").string(), "--export", "bench@test.invalid"});
    // No agent outlives the benchmark, nor runs while it measures.
    run(*gpgconf, h, {"--homedir", h, "--kill", "all"});
    // Tested only after the agent was told to stop, so that happens even when a gpg step failed.
    if (!made) return 1;

    signature::VerifyOptions options;
    options.keys.folder = keys.string();
    const std::string sigPath = (data / "SHA256SUMS.sign").string();

    // The yardstick: gpgv alone on the same files, no keys folder, no copies.
    const auto gpgv = signature::findProgram("gpgv", pathVar ? pathVar : "");
    if (!gpgv) return 1;
    signature::RunRequest bare;
    bare.program = *gpgv;
    // The keyring is a full path because gpgv looks for a bare name in its home folder. The
    // signature comes before the file it signs.
    bare.arguments = {
        "--status-fd", "3", "--keyring", (keys / "bench.gpg").string(), "--", sigPath, (data / "SHA256SUMS").string()};
    bare.environment = {"GNUPGHOME=" + h};

    std::vector<double> alone, signedCheck, verifyOnly, oursCpu, gpgvCpu, bareGpgv;
    bool allGood = true;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        const int okAlone = checkList(readAll(data / "SHA256SUMS"), data);
        auto t1 = Clock::now();
        const std::string bytes = readAll(data / "SHA256SUMS");
        const auto t2 = Clock::now();
        // Taken afresh each round, so the bare gpgv run that ended the previous round is not
        // counted in this one.
        const double self0 = cpuMs(RUSAGE_SELF), children0 = cpuMs(RUSAGE_CHILDREN);
        const signature::SignatureResult r = signature::verifyDetached(bytes, sigPath, options);
        oursCpu.push_back(cpuMs(RUSAGE_SELF) - self0);
        gpgvCpu.push_back(cpuMs(RUSAGE_CHILDREN) - children0);
        const auto t3 = Clock::now();
        // Checks the text handed back by the verification, not the bytes read above, so a full
        // count also shows that the list came through it intact.
        const int okSigned = checkList(r.signedText, data);
        const auto t4 = Clock::now();
        const signature::RunResult b = signature::runBounded(bare);
        bareGpgv.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t4).count());
        allGood = allGood && b.end == signature::RunResult::End::Exited && b.exitCode == 0;
        // One bad round spoils the whole run, because a check that stops early or finds no files
        // would look fast.
        allGood = allGood && okAlone == kFiles && okSigned == kFiles && r.good();
        alone.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        signedCheck.push_back(std::chrono::duration<double, std::milli>(t4 - t2).count());
        verifyOnly.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    // Done before the verdict so that both ways out remove the folder; everything printed below is
    // already in memory.
    fs::remove_all(dir);
    if (!allGood) {
        std::fprintf(stderr, "a check failed: the benchmark measures nothing\n");
        return 1;
    }
    const double a = median(alone), s = median(signedCheck), v = median(verifyOnly);
    std::printf("list of %zu bytes naming %d files of %zu KiB; medians of %d alternating rounds\n", list.size(), kFiles,
                kFileSize / 1024, rounds);
    std::printf("check alone:                   %7.2f ms (best %.2f)\n", a,
                *std::min_element(alone.begin(), alone.end()));
    std::printf("check with its signature:      %7.2f ms (best %.2f)\n", s,
                *std::min_element(signedCheck.begin(), signedCheck.end()));
    std::printf("  of which verifying (gpgv):   %7.2f ms (best %.2f)\n", v,
                *std::min_element(verifyOnly.begin(), verifyOnly.end()));
    std::printf("gpgv alone on the same files:  %7.2f ms (best %.2f)\n", median(bareGpgv),
                *std::min_element(bareGpgv.begin(), bareGpgv.end()));
    std::printf("  CPU of verifying:            %7.2f ms ours, %.2f ms gpgv\n", median(oursCpu), median(gpgvCpu));
    // The difference and ratio of two medians, not a median of per-round differences: 20 ms alone
    // and 30 ms signed print 10.00 ms and 1.50x. The goal is only printed; missing it doesn't
    // change the exit code.
    std::printf("added by the signature: %.2f ms, ratio %.2fx (goal: under 50 ms)\n", s - a, s / a);
    return 0;
}
