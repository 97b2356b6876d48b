#include "cli/Options.h"

#include <getopt.h>

namespace crcsum {

const char* const kHelp =
    "Usage: velko-crc32sum [OPTION]... [FILE]...\n"
    "Print or check CRC-32 checksums (as in zip, gzip and PNG).\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "\n"
    "  -c, --check           read checksum lists from the FILEs and check them\n"
    "  -e, --expect=HEX      check the one FILE against HEX; they match when equal\n"
    "                        after both are upper-cased (any other difference,\n"
    "                        such as a space, is a mismatch)\n"
    "  -u, --upper           print checksums in upper case\n"
    "      --sfv             print SFV lines: \"name crc\"\n"
    "      --tag             print BSD-style lines: \"CRC32 (name) = crc\"\n"
    "\n"
    "The following three options are useful only when checking:\n"
    "      --ignore-missing  don't fail or report status for missing files\n"
    "  -q, --quiet           don't print OK for each file that matches\n"
    "      --status          print no line per file (errors still go to standard\n"
    "                        error); the exit status shows success\n"
    "\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Without an option, each line is \"crc  name\" in lower case (SFV lines are\n"
    "always upper case). A name that holds a backslash or a line break is\n"
    "escaped (\\\\, \\n, \\r) and its line starts with a backslash; SFV has no\n"
    "escapes, so such a name is refused with --sfv.\n"
    "\n"
    "When checking, a list may hold SFV lines (\"name crc\", ; starts a comment),\n"
    "this program's own lines and BSD-style lines, with CR LF or LF line ends\n"
    "and an optional UTF-8 byte-order mark. Names are relative to the list's\n"
    "folder; a name with \\ separators is also tried with /. An entry named -\n"
    "is the file called -. A line may be at most 65536 bytes long; a longer\n"
    "one ends the reading of that list. One line per file: \"name: OK\",\n"
    "\"name: FAILED\" or \"name: FAILED open or read\".\n"
    "\n"
    "On a terminal, a file that takes more than a second shows its progress\n"
    "on standard error.\n"
    "\n"
    "Exit status:\n"
    "  0  every checksum was printed, or every listed file matched\n"
    "  1  a checksum did not match; with -c also a listed file or a list that\n"
    "     could not be read, or an improperly formatted list line\n"
    "  2  a usage error, or a FILE that could not be read outside -c\n"
    "Every file is still attempted after a failure.\n";

namespace {

enum LongOnly { kSfv = 256, kTag, kStatus, kIgnoreMissing, kVersion };

const option kLongOptions[] = {
    {"check", no_argument, nullptr, 'c'},
    {"expect", required_argument, nullptr, 'e'},
    {"upper", no_argument, nullptr, 'u'},
    {"sfv", no_argument, nullptr, kSfv},
    {"tag", no_argument, nullptr, kTag},
    {"quiet", no_argument, nullptr, 'q'},
    {"status", no_argument, nullptr, kStatus},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

ParsedOptions failed(std::string message) {
    ParsedOptions p;
    p.error = std::move(message);
    return p;
}

ParsedOptions only(Mode mode) {
    ParsedOptions p;
    p.ok = true;
    p.options.mode = mode;
    return p;
}

}  // namespace

std::vector<std::string> longOptionNames() {
    std::vector<std::string> names;
    for (const option* o = kLongOptions; o->name; ++o) names.emplace_back(o->name);
    return names;
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    // getopt_long reorders its argv, so it gets a private copy.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back("velko-crc32sum");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    Options o;
    bool check = false, expect = false, sfv = false, tag = false;
    optind = 0;  // start afresh (glibc), also after an earlier parse
    opterr = 0;  // messages are ours
    for (;;) {
        const int c = getopt_long(argc, argv.data(), ":ce:uqh", kLongOptions, nullptr);
        if (c == -1) break;
        switch (c) {
            case 'c': check = true; break;
            case 'e':
                expect = true;
                o.expected = optarg;
                break;
            case 'u': o.upper = true; break;
            case kSfv: sfv = true; break;
            case kTag: tag = true; break;
            case 'q': o.quiet = true; break;
            case kStatus: o.status = true; break;
            case kIgnoreMissing: o.ignoreMissing = true; break;
            // Nothing else matters then.
            case 'h': return only(Mode::Help);
            case kVersion: return only(Mode::Version);
            // The BSD getopt_long of Windows builds also says ':' for an
            // argument given to an option that takes none (--check=yes).
            case ':':
                if (optopt == 'e') return failed("option '--expect' (-e) requires an argument");
                [[fallthrough]];
            default: {
                const char* arg = optind >= 1 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
                if (optopt > 0 && optopt < 256 && !(arg[0] == '-' && arg[1] == '-'))
                    return failed(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
                return failed(std::string("unrecognized, ambiguous or misused option '") + arg + "'");
            }
        }
    }
    for (int i = optind; i < argc; ++i) o.files.emplace_back(argv[static_cast<std::size_t>(i)]);
    if (o.files.empty()) o.files.emplace_back("-");

    if (sfv && tag) return failed("--sfv and --tag cannot be used together");
    if (check && expect) return failed("--check and --expect cannot be used together");
    if ((check || expect) && (o.upper || sfv || tag))
        return failed("--upper, --sfv and --tag apply only when printing checksums");
    if (!check && (o.quiet || o.status || o.ignoreMissing))
        return failed("--quiet, --status and --ignore-missing apply only with --check");
    if (expect && o.files.size() != 1) return failed("--expect checks exactly one file");

    o.mode = check ? Mode::Check : expect ? Mode::Expect : Mode::Sum;
    o.style = sfv ? OutputStyle::Sfv : tag ? OutputStyle::Tag : OutputStyle::Plain;
    return {true, std::move(o), {}};
}

}  // namespace crcsum
