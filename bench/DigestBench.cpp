// Digests as whole processes on the page-cached 1 GiB file: velko-crc32sum -a
// against the limit, libcrypto hashing the same bytes already in memory in
// updates of 1 MiB (evp_sum --memory, which times only its hashing), and
// beside it the 1 MiB read + libcrypto loop (evp_sum), openssl dgst and
// coreutils' tool, for SHA-256, SHA-512, SHA-1, MD5 and BLAKE2b; the CRC-32
// and SHA-256 from one read against SHA-256 alone (file_digest); and the
// CRC-32 path against the 1 MiB read + ISA-L loop (isal_sum), all in the same
// run; and a published checksum checked as the clipboard box and -c read one
// (a list's untagged 128-digit SHA-512, a 64-digit SHA-256: the most likely
// algorithm first) against that digest alone (-a). Every program of a group
// runs once per round, in turn; the best and the median wall time and CPU
// time (user + system of the whole process) of N rounds are shown. Ratios
// are time ratios against the group's first row: below 1 means that row is
// quicker than the first.
// The limit hashes once per round, as every other program does, so that no
// side keeps the best of more tries than the other.
// Usage: digest_bench [ROUNDS [GROUP]]   (GROUP: sha256, sha512, sha1, md5, blake2b,
// one-read, crc32 or published runs only that group)
// VELKO_DIGEST_OTHER=/path/to/another/velko-crc32sum adds that build's -a
// (and its file_digest, if one lies beside it, to the one-read group) as rows
// run in turn with the others, to measure a change against the build before.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchFile.h"

extern char** environ;

namespace {

struct Run {
    std::string out;
    double wall = 0;
    double cpu = 0;
    bool ok = false;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs the command; keeps its standard output only when asked (the timed
// runs write it to /dev/null, so no pipe slows them).
Run spawn(const std::vector<std::string>& command, bool capture) {
    Run r;
    char outName[] = "/tmp/velko-digest-bench-out-XXXXXX";
    const int outFd = capture ? ::mkstemp(outName) : -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (capture) {
        ::lseek(outFd, 0, SEEK_SET);
        char buf[4096];
        for (ssize_t n; (n = ::read(outFd, buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
        ::close(outFd);
        ::unlink(outName);
    }
    return r;
}

// The first run of at least 8 hex digits in a program's output.
std::string firstHex(const std::string& s) {
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t end = at;
        while (end < s.size() && std::isxdigit(static_cast<unsigned char>(s[end]))) ++end;
        if (end - at >= 8) return s.substr(at, end - at);
        at = end + 1;
    }
    return {};
}

struct Program {
    std::string name;
    std::vector<std::string> command;
    bool hexIsLast = false;  // the digest is the output's last hex run (file_digest both)
    bool verdict = false;    // prints "name: OK" instead of a digest
    bool selfTimed = false;  // prints "hashed WALL CPU" of its own: those count, not the process's
    std::vector<double> walls{}, cpus{};
    double wall() const { return *std::min_element(walls.begin(), walls.end()); }
    double cpu() const { return *std::min_element(cpus.begin(), cpus.end()); }
    double medianWall() const { return median(walls); }
    double medianCpu() const { return median(cpus); }

    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

// "hashed WALL CPU" in a self-timed program's output.
bool selfTimes(const std::string& out, double& wall, double& cpu) {
    const auto at = out.rfind("hashed ");
    return at != std::string::npos && std::sscanf(out.c_str() + at, "hashed %lf %lf", &wall, &cpu) == 2;
}

std::string lastHex(const std::string& s) {
    const auto space = s.find_last_of(' ');
    return firstHex(space == std::string::npos ? s : s.substr(space + 1));
}

// Checks that every program of the group gives the same result, then times
// them in turn.
bool measure(std::vector<Program>& group, int rounds) {
    std::string want;
    for (const Program& p : group) {
        const Run r = spawn(p.command, true);
        if (p.verdict) {
            if (!r.ok || r.out.size() < 5 || r.out.compare(r.out.size() - 5, 5, ": OK\n") != 0) {
                std::printf("%s gave \"%s\", not OK: stopping\n", p.name.c_str(), r.out.c_str());
                return false;
            }
            continue;
        }
        const std::string hex = p.hexIsLast ? lastHex(r.out) : firstHex(r.out);
        if (!r.ok || hex.empty() || (!want.empty() && hex != want)) {
            std::printf("%s gave \"%s\", not %s: stopping\n", p.name.c_str(), r.out.c_str(), want.c_str());
            return false;
        }
        want = hex;
    }
    for (int round = 0; round < rounds; ++round)
        for (Program& p : group) {
            const Run r = spawn(p.command, p.selfTimed);
            double wall = r.wall, cpu = r.cpu;
            if (p.selfTimed && !selfTimes(r.out, wall, cpu)) {
                std::printf("%s printed no time: stopping\n", p.name.c_str());
                return false;
            }
            p.walls.push_back(wall);
            p.cpus.push_back(cpu);
        }
    return true;
}

// Times against the first row (ours): wall and CPU, best and median.
void row(const Program& p, const Program& ours) {
    std::printf("| %-44s | %6.3f | %6.3f | %6.3f | %6.3f | %5.3fx | %5.3fx | %5.3fx |\n", p.name.c_str(), p.wall(),
                p.medianWall(), p.cpu(), p.medianCpu(), ours.wall() / p.wall(), ours.medianWall() / p.medianWall(),
                ours.cpu() / p.cpu());
}

void header(const std::string& title) {
    std::printf(
        "\n%s\n\n| %-44s | best wall s | median wall s | best CPU s | median CPU s | first / row, best wall | "
        "median wall | best CPU |\n|%s|---:|---:|---:|---:|---:|---:|---:|\n",
        title.c_str(), "program", std::string(46, '-').c_str());
}

// The goal line of a group: the first row's time against another's.
void goal(const char* what, const Program& first, const Program& other, double most) {
    const double best = first.wall() / other.wall(), med = first.medianWall() / other.medianWall();
    std::printf("goal: %s at most %.2fx: best %.3fx, median %.3fx (CPU %.3fx): %s\n", what, most, best, med,
                first.cpu() / other.cpu(),
                med <= most ? "reached" : (best <= most ? "reached by the best only" : "NOT reached"));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = benchfile::roundsArgument(argc, argv);
    const std::string only = argc > 2 ? argv[2] : "";
    auto wanted = [&](const std::string& group) { return only.empty() || only == group; };
    const std::string file = benchfile::path();
    if (!benchfile::prepare(file)) return 1;
    const std::string ours = VELKO_CRC32SUM, evp = VELKO_EVP_SUM, both = VELKO_FILE_DIGEST, isal = VELKO_ISAL_SUM;
    const char* otherSet = std::getenv("VELKO_DIGEST_OTHER");
    const std::string other = otherSet ? otherSet : "";
    const std::string otherDir = other.substr(0, other.find_last_of('/') + 1);
    const std::string otherBoth = otherDir + "file_digest";
    std::printf("file %s, %d rounds, programs in turn; x = the first row's time / the row's time\n", file.c_str(),
                rounds);

    struct Kind {
        const char* option;   // -a
        const char* openssl;  // evp_sum and openssl dgst -...
        const char* tool;     // coreutils
    };
    const Kind kinds[] = {{"sha256", "sha256", "sha256sum"},
                          {"sha512", "sha512", "sha512sum"},
                          {"sha1", "sha1", "sha1sum"},
                          {"md5", "md5", "md5sum"},
                          {"blake2b", "blake2b512", "b2sum"}};
    for (const Kind& k : kinds) {
        if (!wanted(k.option)) continue;
        std::vector<Program> group = {
            {std::string("velko-crc32sum -a ") + k.option, {ours, "-a", k.option, file}},
            {"the limit: libcrypto on bytes in memory", {evp, "--memory", k.openssl, file, "1"}, false, false, true},
            {"1 MiB reads + EVP (evp_sum)", {evp, k.openssl, file}},
            {std::string("openssl dgst -") + k.openssl, {"openssl", "dgst", std::string("-") + k.openssl, file}},
            {std::string("coreutils ") + k.tool, {k.tool, file}},
        };
        if (!other.empty())
            group.push_back({std::string("-a ") + k.option + ", the other build", {other, "-a", k.option, file}});
        if (!measure(group, rounds)) return 1;
        header(k.option);
        for (const Program& p : group) row(p, group.front());
        goal((std::string("-a ") + k.option + " against the limit").c_str(), group[0], group[1], 1.05);
    }

    std::vector<Program> oneRead = {
        {"CRC-32 + SHA-256, one read (file_digest both)", {both, "both", "sha256", file}, true},
        {"SHA-256 alone (file_digest alone)", {both, "alone", "sha256", file}},
        {"velko-crc32sum -a sha256", {ours, "-a", "sha256", file}},
    };
    if (!other.empty() && ::access(otherBoth.c_str(), X_OK) == 0) {
        oneRead.push_back({"one read, the other build", {otherBoth, "both", "sha256", file}, true});
        oneRead.push_back({"alone, the other build", {otherBoth, "alone", "sha256", file}});
    }
    if (wanted("one-read")) {
        if (!measure(oneRead, rounds)) return 1;
        header("CRC-32 and SHA-256 from one read");
        for (const Program& p : oneRead) row(p, oneRead.front());
        goal("CRC-32 + SHA-256 against SHA-256 alone", oneRead[0], oneRead[1], 1.03);
    }

    std::vector<Program> crc = {
        {"velko-crc32sum (CRC-32)", {ours, file}},
        {"1 MiB reads + ISA-L (isal_sum, yardstick)", {isal, file}},
    };
    if (wanted("crc32")) {
        if (!measure(crc, rounds)) return 1;
        header("CRC-32 path");
        for (const Program& p : crc) row(p, crc.front());
        goal("the CRC-32 path against the read + ISA-L loop", crc[0], crc[1], 1.0);
    }

    if (!wanted("published")) return 0;
    struct Published {
        const char* option;  // -a
        const char* tool;    // its coreutils tool, checking the same list
    };
    for (const Published& k : {Published{"sha512", "sha512sum"}, Published{"sha256", "sha256sum"}}) {
        const Run digest = spawn({ours, "-a", k.option, file}, true);
        const std::string hex = firstHex(digest.out);
        const std::string list = "/tmp/velko-digest-bench-" + std::string(k.option) + ".list";
        if (FILE* f = std::fopen(list.c_str(), "w")) {
            std::fprintf(f, "%s  %s\n", hex.c_str(), file.c_str());
            std::fclose(f);
        }
        std::vector<Program> group = {
            {std::to_string(hex.size()) + " digits, --expect", {ours, "--expect=" + hex, file}, false, true},
            {std::to_string(hex.size()) + " digits, -c untagged list", {ours, "-c", list}, false, true},
            {std::string("velko-crc32sum -a ") + k.option + " alone", {ours, "-a", k.option, file}},
            {std::string("coreutils ") + k.tool + " -c", {k.tool, "-c", list}, false, true},
        };
        if (!measure(group, rounds)) return 1;
        header(std::string("A published ") + k.option + " that matches (x of -a alone at most 1.05: within 5 %)");
        for (const Program& p : group) row(p, group.front());
        ::unlink(list.c_str());
    }
    return 0;
}
