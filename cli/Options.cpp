/*
 * Turns an argument vector into one checked set of options, or into the text of a usage error.
 * Parsing has two stages: a getopt_long loop records what was given and stops at the first bad
 * argument, then a chain of checks refuses combinations that make no sense together, the first
 * match deciding the message. Only after both are the mode and output style derived. One table of
 * long options drives the parser, the error wording for refused options and the published list of
 * names. The getopt globals are shared state, so two parses must not overlap.
 */
#include "cli/Options.h"

#include <getopt.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace crcsum {

// Adjacent literals join into one string. Its figures and option names are typed by hand, not
// derived: the limit of 256 jobs repeats kMostJobs, and the options repeat kLongOptions, so a
// change to either needs a change here. The extern declaration in the header gives this const
// pointer external linkage; without it the name would be local to this file.
const char* const kHelp =
    "Usage: velko-crc32sum [OPTION]... [FILE]...\n"
    "Print or check CRC-32 checksums (as in zip, gzip and PNG) or the digests\n"
    "download pages publish (MD5, SHA-1, SHA-2, SHA-3, BLAKE2b).\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "\n"
    "  -a, --algorithm=NAME  crc32 (the default), md5, sha1, sha224, sha256,\n"
    "                        sha384, sha512, sha3-256, sha3-512 or blake2b\n"
    "                        (BLAKE2b-512); digests print as md5sum, sha256sum\n"
    "                        or b2sum print them\n"
    "  -c, --check           read checksum lists from the FILEs and check them\n"
    "  -e, --expect=HEX      check the one FILE against HEX; they match when equal\n"
    "                        after both are upper-cased (any other difference,\n"
    "                        such as a space, is a mismatch). Without -a, 8 digits\n"
    "                        are a CRC-32 and 32, 40, 56, 64, 96 or 128 digits a\n"
    "                        digest of that length (64: SHA-256, else SHA3-256;\n"
    "                        128: SHA-512, else SHA3-512 or BLAKE2b-512; the\n"
    "                        others read only when the first does not match)\n"
    "  -j, --jobs=N          read up to N files at once (1 to 256; the default\n"
    "                        is four per processor the tool may run on, at\n"
    "                        least 4, at most 16); lines, errors and the exit\n"
    "                        status are the same whatever N is\n"
    "  -L, --dereference     with -r, also walk folders reached through links\n"
    "  -r, --recursive       a FILE that is a folder stands for every file in it\n"
    "                        and its subfolders, in name order at each level;\n"
    "                        links to files are followed, links to folders only\n"
    "                        with -L; pipes, devices and sockets found there are\n"
    "                        skipped with a note\n"
    "  -u, --upper           print checksums in upper case\n"
    "  -z, --zero            end each printed line with NUL, not newline, and\n"
    "                        write names unescaped\n"
    "      --sfv             print SFV lines: \"name crc\" (CRC-32 only)\n"
    "      --tag             print BSD-style lines: \"CRC32 (name) = crc\",\n"
    "                        \"SHA256 (name) = digest\", \"BLAKE2b (name) = ...\"\n"
    "\n"
    "The following five options are useful only when verifying checksums (-c);\n"
    "of --quiet, --status and --warn the last one given counts:\n"
    "      --ignore-missing  don't fail or report status for missing files\n"
    "  -q, --quiet           don't print OK for each file that matches\n"
    "      --status          print no line per file and no summary (errors\n"
    "                        still go to standard error); the exit status\n"
    "                        shows success\n"
    "      --strict          exit non-zero for improperly formatted lines\n"
    "  -w, --warn            warn about each improperly formatted line\n"
    "\n"
    "Signatures of checksum lists, when checking:\n"
    "      --signature=FILE  the list's detached OpenPGP signature (without it,\n"
    "                        LIST.sign, LIST.gpg, LIST.sig or LIST.asc beside\n"
    "                        the list is taken, and a clear-signed list carries\n"
    "                        its own)\n"
    "      --keyring=FILE    also trust the keys in FILE, a keyring or a key\n"
    "                        file; may be given more than once\n"
    "      --require-signature  fail unless the list has a good signature\n"
    "\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Without an option, each line is \"crc  name\" in lower case (SFV lines are\n"
    "always upper case). A name that holds a backslash or a line break is\n"
    "escaped (\\\\, \\n, \\r) and its line starts with a backslash; SFV has no\n"
    "escapes, so such a name is refused with --sfv. With -z nothing is escaped.\n"
    "\n"
    "When checking, a list is read as sha256sum -c reads it: \"checksum  name\",\n"
    "\"checksum *name\", \"checksum name\" (one blank or tab), BSD-style lines\n"
    "\"TAG (name) = checksum\" and OpenSSL's \"TAG(name)= checksum\" (also with the\n"
    "SHA2-224, SHA2-256, SHA2-384 and SHA2-512 tags of newer coreutils), # starts\n"
    "a comment; besides, SFV lines (\"name crc\", ; starts a comment), mixed, with\n"
    "CR LF or LF line ends and an optional UTF-8 byte-order mark. Each line is\n"
    "checked with the algorithm its tag names, else the one its number of\n"
    "digits gives; 64 digits are SHA-256, else SHA3-256, and 128 digits\n"
    "SHA-512, else SHA3-512 or BLAKE2b (the others only when the first does not\n"
    "match), unless -a names one of them. A relative name is looked up from the\n"
    "current folder, and when nothing is there from the list's folder; a name\n"
    "with \\ separators is also tried with /. An entry named - is the file\n"
    "called -. A line may be at most 65536 bytes long; a longer one ends the\n"
    "reading of that list. One line per file: \"name: OK\", \"name: FAILED\" or\n"
    "\"name: FAILED open or read\".\n"
    "\n"
    "A list's signature is checked by gpgv (Debian package gpgv), against the\n"
    "keys in ~/.local/share/velko-crc32/keys ($XDG_DATA_HOME/velko-crc32/keys\n"
    "when that is set; one armored or binary public key per file) and those\n"
    "named with --keyring; no key is ever fetched from a network. One line on\n"
    "standard error, before the list's lines, says what it found: a good\n"
    "signature with its signer's name and full fingerprint, a BAD signature\n"
    "(then no listed file is checked, each line says FAILED and the exit\n"
    "status is 1), a signature by a key you have not added (its fingerprint),\n"
    "no signature, or why the signature cannot be checked. With\n"
    "--require-signature, anything but a good signature is as a BAD one: no\n"
    "listed file is checked, each line says \"FAILED (not checked: the list has\n"
    "no good signature)\", and the exit status is 1. Only the signed\n"
    "part of a clear-signed list is read when its signature is good. A list\n"
    "with no signature, checked without these options, gets no such line.\n"
    "\n"
    "The Windows build takes the digests from the system (CNG), which has no\n"
    "SHA-224 and no BLAKE2b, and SHA-3 only on recent versions. There, -a\n"
    "naming one it lacks is refused with exit status 1, and a list line that\n"
    "needs one is reported and fails the check (exit status 1). It has no\n"
    "OpenPGP verifier: it refuses the signature options (exit status 1) and\n"
    "checks no signature.\n"
    "\n"
    "On a terminal, a run that takes more than a second shows its progress on\n"
    "standard error: a single file's share done, else the files and bytes read.\n"
    "\n"
    "Where it departs from coreutils 9.1 on purpose: a relative name found\n"
    "nowhere from the current folder is looked up from the list's folder (as\n"
    "SFV tools do); an entry named - is the file called -, never standard\n"
    "input; untagged 64 and 128 digits may also be SHA-3 or BLAKE2b (see\n"
    "above); the way of writing untagged lines is settled list by list; a\n"
    "line without a name, or longer than 65536 bytes, is no checksum line;\n"
    "newer coreutils' SHA2- and SHA3- tags are read, BLAKE2b of a length other\n"
    "than 512 bits is not (it is not computed here); a verdict line escapes a\n"
    "name as its checksum line does; -w without -a names CRC32 lines (cksum:\n"
    "CRC); of a clear-signed list only the signed text is read; and the\n"
    "signature's line and verdicts above.\n"
    "\n"
    "Exit status:\n"
    "  0  every checksum was printed, or every listed file matched\n"
    "  1  a FILE that could not be read, or a checksum that did not match;\n"
    "     with -c also a list that could not be read or holds no properly\n"
    "     formatted line (with --strict any improperly formatted line); with\n"
    "     -r also a folder that could not be read; with --sfv a name an SFV\n"
    "     line cannot hold; also a list whose signature is BAD (with\n"
    "     --require-signature, any list without a good signature); also output\n"
    "     that could not be written, which ends the run; also a usage error, as\n"
    "     coreutils' checksum tools exit for every failure\n"
    "Every file is still attempted after any other failure.\n";

namespace {

// Values start at 256, above every character code, so what getopt_long returns for a long-only
// option can't be mistaken for a short option's letter. isShortOption and the error branch of
// parseOptions rely on that boundary.
enum LongOnly { kSfv = 256, kTag, kStatus, kIgnoreMissing, kStrict, kVersion, kSignature, kKeyring, kRequireSignature };

// A whole decimal number from 1 to kMostJobs, else nothing.
std::optional<unsigned> jobsNumber(std::string_view text) {
    // Three digits at most keep the sum at 999 or less, so the arithmetic below can't overflow.
    // The limit counts characters, not value: "007" is read as 7, while "0008" is refused.
    if (text.empty() || text.size() > 3) return std::nullopt;
    unsigned n = 0;
    for (const char c : text) {
        // Signs, blanks and suffixes end here as well, so "+4", " 4" and "4k" are refused rather
        // than partly read.
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n < 1 || n > kMostJobs) return std::nullopt;
    return n;
}

// The null third field makes getopt_long return the fourth field as its result. An option with a
// short form uses that letter, which must also stand in the short option string of parseOptions.
// The order of entries is visible to users, since an ambiguous prefix lists its candidates in this
// order. The all-null last entry ends getopt_long's search and each loop over the table, so it
// must stay last.
const option kLongOptions[] = {
    {"algorithm", required_argument, nullptr, 'a'},
    {"check", no_argument, nullptr, 'c'},
    {"expect", required_argument, nullptr, 'e'},
    {"upper", no_argument, nullptr, 'u'},
    {"zero", no_argument, nullptr, 'z'},
    {"recursive", no_argument, nullptr, 'r'},
    {"dereference", no_argument, nullptr, 'L'},
    {"jobs", required_argument, nullptr, 'j'},
    {"sfv", no_argument, nullptr, kSfv},
    {"tag", no_argument, nullptr, kTag},
    {"quiet", no_argument, nullptr, 'q'},
    {"status", no_argument, nullptr, kStatus},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
    {"strict", no_argument, nullptr, kStrict},
    {"warn", no_argument, nullptr, 'w'},
    {"signature", required_argument, nullptr, kSignature},
    {"keyring", required_argument, nullptr, kKeyring},
    {"require-signature", no_argument, nullptr, kRequireSignature},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Leaves ok false and the options at their defaults, so nothing parsed before the error reaches
// the caller.
ParsedOptions failed(std::string message) {
    ParsedOptions p;
    p.error = std::move(message);
    return p;
}

// What glibc's getopt_long says of the long option `arg` ("--name" or
// "--name=value") that it refused, in its words, so that the Windows build
// (a BSD getopt_long) says the same.
std::string longOptionProblem(std::string_view arg) {
    // Requires an argument that starts with "--"; parseOptions tests this before it calls. Without
    // an "=", find returns npos and the name is the whole rest.
    const std::string_view text = arg.substr(2);
    const std::string_view name = text.substr(0, text.find('='));
    std::vector<const option*> found;
    for (const option* o = kLongOptions; o->name; ++o) {
        const std::string_view candidate = o->name;
        if (candidate == name) {
            // An exact name replaces any prefix matches gathered so far and ends the search, so it
            // can't be reported as ambiguous.
            found = {o};
            break;
        }
        if (candidate.starts_with(name)) found.push_back(o);
    }
    if (found.empty()) return "unrecognized option '" + std::string(arg) + "'";
    // For example "--s" matches sfv, status, strict and signature, and all four are listed. "--st"
    // narrows them to status and strict, which is still ambiguous.
    if (found.size() > 1) {
        std::string words = "option '" + std::string(arg) + "' is ambiguous; possibilities:";
        for (const option* o : found) words += " '--" + std::string(o->name) + "'";
        return words;
    }
    const std::string full = "'--" + std::string(found.front()->name) + "'";
    // With a single candidate, the name was fine and the argument was the trouble. The table tells
    // which way: "--check=yes" gave one where none is allowed, and "--jobs" at the end of the line
    // lacks one. The full name is printed even when a prefix was typed.
    if (found.front()->has_arg == no_argument) return "option " + full + " doesn't allow an argument";
    return "option " + full + " requires an argument";
}

// Whether c is one of the short options.
bool isShortOption(int c) {
    // The table doubles as the list of short letters, so a short option without a long entry would
    // not be recognized here. The test against 256 keeps kSfv and its neighbours out.
    for (const option* o = kLongOptions; o->name; ++o)
        if (o->val == c && c < 256) return true;
    return false;
}

// An -a value that names nothing, as cksum refuses one.
std::string invalidAlgorithm(std::string_view given, Quotes quotes) {
    // The result spans several lines: the refusal, a heading, then one line per accepted name.
    // crc32 is written out separately because it isn't a digest; parseOptions likewise accepts it
    // apart from digestByOptionName. Both the given value and the valid names go through
    // localeQuoted, so control characters in the value come out escaped.
    std::string words = "invalid argument " + localeQuoted(given, quotes) + " for " +
                        localeQuoted("--algorithm", quotes) + "\nValid arguments are:\n  - " +
                        localeQuoted("crc32", quotes);
    for (const DigestAlgorithm a : allDigestAlgorithms()) words += "\n  - " + localeQuoted(digestOptionName(a), quotes);
    return words;
}

// The words of coreutils for an option that only checking uses.
std::string onlyWhenChecking(std::string_view option) {
    return "the --" + std::string(option) + " option is meaningful only when verifying checksums";
}

// A successful result for help or version, with every option but the mode at its default. Options
// read earlier on the command line are dropped.
ParsedOptions only(Mode mode) {
    ParsedOptions p;
    p.ok = true;
    p.options.mode = mode;
    return p;
}

}  // namespace

std::vector<std::string> longOptionNames() {
    std::vector<std::string> names;
    // Names come in table order, and the loop stops before the terminating entry, whose name is
    // null.
    for (const option* o = kLongOptions; o->name; ++o) names.emplace_back(o->name);
    return names;
}

ParsedOptions parseOptions(const std::vector<std::string>& args, Quotes quotes) {
    // getopt_long reorders its argv, so it gets a private copy.
    std::vector<std::string> storage;
    // The element count is known beforehand, so the strings are placed without regrowing the
    // vector.
    storage.reserve(args.size() + 1);
    // getopt_long takes element 0 for the program's name and starts scanning at element 1, so a
    // name has to stand in front of the arguments.
    storage.emplace_back("velko-crc32sum");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once storage is complete. Adding a string later could move the
    // others and leave argv dangling, because short strings keep their characters inside the
    // string object. Values that getopt_long hands back through optarg point into storage too, so
    // the results must hold copies of them.
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    // Taken from storage rather than argv, so the closing null pointer isn't counted.
    const int argc = static_cast<int>(storage.size());

    Options o;
    // Kept as text beside the digest looked up later, because the --sfv error message quotes the
    // name that was given.
    std::string algorithm = "crc32";
    bool check = false, expect = false, sfv = false, tag = false;
    // Of --quiet, --status and --warn the last one given counts, as in
    // coreutils; its name, for the usage error.
    const char* verbosity = nullptr;
    // All three flags are cleared before one is set. The order matters, since the flag passed in
    // is itself one of the three. After "-q -w" only warn is true, and a usage error names "warn".
    const auto setVerbosity = [&](const char* name, bool& flag) {
        o.quiet = o.status = o.warn = false;
        flag = true;
        verbosity = name;
    };
    optind = 0;  // start afresh (glibc), also after an earlier parse
    opterr = 0;  // messages are ours
    // Arguments are judged in the order given, and an early return ends the matter. "-j 0 --help"
    // therefore reports the bad number, while "--help -j 0" shows the help. Conflicts between
    // options are examined after the loop, so "--sfv --tag --help" shows the help too.
    for (;;) {
        // The leading colon makes getopt_long return ':' for a missing argument instead of '?',
        // which lets the error branch tell the two apart. A letter followed by a colon takes an
        // argument.
        const int c = getopt_long(argc, argv.data(), ":a:ce:uqwzhrLj:", kLongOptions, nullptr);
        if (c == -1) break;
        switch (c) {
            case 'a':
                // Refused at once, as cksum refuses it, before any later option.
                if (std::string_view(optarg) != "crc32" && !digestByOptionName(optarg))
                    return failed(invalidAlgorithm(optarg, quotes));
                // The last -a wins: after "-a md5 -a crc32" the result is CRC-32. algorithmGiven
                // stays true, which distinguishes an explicit crc32 from the default.
                algorithm = optarg;
                o.algorithmGiven = true;
                break;
            case 'c': check = true; break;
            case 'e':
                expect = true;
                // Stored exactly as typed, with no check of length or digits here. The separate
                // expect flag records that the option was given, so an empty value still selects
                // that mode.
                o.expected = optarg;
                break;
            case 'u': o.upper = true; break;
            case 'z': o.zero = true; break;
            case 'r': o.recursive = true; break;
            case 'L': o.dereference = true; break;
            case 'j': {
                const std::optional<unsigned> n = jobsNumber(optarg);
                if (!n)
                    return failed("invalid number of jobs '" + std::string(optarg) + "' (a whole number from 1 to " +
                                  std::to_string(kMostJobs) + ")");
                // jobsNumber never yields 0, so a jobs value of 0 still means that -j was not
                // given.
                o.jobs = *n;
                break;
            }
            case kSfv: sfv = true; break;
            case kTag: tag = true; break;
            case 'q': setVerbosity("quiet", o.quiet); break;
            case kStatus: setVerbosity("status", o.status); break;
            case kIgnoreMissing: o.ignoreMissing = true; break;
            case kStrict: o.strict = true; break;
            case 'w': setVerbosity("warn", o.warn); break;
            case kSignature: o.signature = optarg; break;
            // Keyrings add up in the order given, unlike --signature, where a later one replaces
            // an earlier one.
            case kKeyring: o.keyrings.emplace_back(optarg); break;
            case kRequireSignature: o.requireSignature = true; break;
            // Nothing else matters then.
            case 'h': return only(Mode::Help);
            case kVersion: return only(Mode::Version);
            // In glibc's words. A missing argument is that of the last
            // argument; the BSD getopt_long of Windows builds also says ':'
            // for an argument given to an option that takes none
            // (--check=yes).
            case ':':
            default: {
                // optind is normally one past the refused argument. Inside a bundle of short
                // options it has not moved on yet: for "--check -xz" the refusal of x finds
                // "--check" here. That is why the text alone can't decide whether a long option
                // was refused, and optopt is consulted as well. The range test guards the index.
                const char* arg = optind >= 1 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
                // A valid short option that is refused was written long.
                const bool writtenLong = c == ':' ? std::string_view(arg).starts_with("--")
                                                  : optopt == 0 || optopt >= 256 || isShortOption(optopt);
                // Both conditions are needed: optopt must point to a long option, and the argument
                // must start with "--" for longOptionProblem to cut its name out.
                if (writtenLong && std::string_view(arg).starts_with("--")) return failed(longOptionProblem(arg));
                // A short option at the end of the line without its value, such as a final "-j",
                // for which optopt holds 'j'.
                if (c == ':')
                    return failed(std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'");
                return failed(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
            }
        }
    }
    // By now getopt_long has moved the operands behind the options, so everything from optind on
    // is a file name, including whatever followed "--".
    for (int i = optind; i < argc; ++i) o.files.emplace_back(argv[static_cast<std::size_t>(i)]);
    // The substitution comes before the checks on the number of files, so standard input counts as
    // one file for --expect and --signature.
    if (o.files.empty()) o.files.emplace_back("-");

    // The loop has already refused unknown names, so this lookup is of an accepted one. For crc32
    // the digest stays empty, which is how later code recognizes CRC-32.
    if (algorithm != "crc32") o.digest = digestByOptionName(algorithm);
    // Tests the digest rather than algorithmGiven, so --sfv together with an explicit "-a crc32"
    // is accepted.
    if (sfv && o.digest)
        return failed("--sfv lists hold CRC-32s only; it cannot be used with --algorithm=" + algorithm);
    if (sfv && tag) return failed("--sfv and --tag cannot be used together");
    if (check && expect) return failed("--check and --expect cannot be used together");
    // coreutils' usage errors in coreutils' order and words, ours beside them.
    if ((check || expect) && o.zero) return failed("the --zero option is not supported when verifying checksums");
    // Stands before the broader test below so that --check with --tag gets its own wording. In
    // that next test, tag can therefore only matter together with --expect.
    if (check && tag) return failed("the --tag option is meaningless when verifying checksums");
    if ((check || expect) && (o.upper || sfv || tag))
        return failed("--upper, --sfv and --tag apply only when printing checksums");
    // These tests ask for --check itself, so the options are refused with --expect as well as when
    // printing.
    if (!check && o.ignoreMissing) return failed(onlyWhenChecking("ignore-missing"));
    // verbosity is non-null once any of the three options was seen, and holds the last one's long
    // name, so "-q" is reported as --quiet.
    if (!check && verbosity) return failed(onlyWhenChecking(verbosity));
    if (!check && o.strict) return failed(onlyWhenChecking("strict"));
    // signatureAsked covers all three signature options, so a lone --keyring is refused here too.
    if (!check && o.signatureAsked())
        return failed("--signature, --keyring and --require-signature apply only with --check");
    // Only --signature ties the run to a single list, since one detached signature can't cover
    // several. --keyring and --require-signature may go with any number of lists.
    if (o.signature && o.files.size() != 1) return failed("--signature is the signature of one list; name one list");
    if (expect && o.files.size() != 1) return failed("--expect checks exactly one file");
    if ((check || expect) && (o.recursive || o.dereference))
        return failed("--recursive and --dereference apply only when printing checksums");
    // Only printing runs get this far with the flag set, because the test above has refused it for
    // --check and --expect.
    if (o.dereference && !o.recursive) return failed("--dereference applies only with --recursive");

    // The checks above have ruled out --check with --expect and --sfv with --tag, so the order of
    // these conditionals hides no conflict.
    o.mode = check ? Mode::Check : expect ? Mode::Expect : Mode::Sum;
    o.style = sfv ? OutputStyle::Sfv : tag ? OutputStyle::Tag : OutputStyle::Plain;
    // Fills the fields in declaration order: ok, options, then an empty error. Reordering
    // ParsedOptions would break this line.
    return {true, std::move(o), {}};
}

}  // namespace crcsum
