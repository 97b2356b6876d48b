// Feeds arbitrary argument lists (NUL-separated) to the option parser and
// checks that it either refuses them with a message or gives a coherent set
// of options, and that a second parse of the same arguments agrees (getopt
// keeps global state between calls).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Options.h"

using namespace crcsum;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool same(const ParsedOptions& a, const ParsedOptions& b)
{
    if (a.ok != b.ok || a.error != b.error)
        return false;
    const Options& x = a.options;
    const Options& y = b.options;
    return x.mode == y.mode && x.style == y.style && x.upper == y.upper && x.expected == y.expected &&
           x.quiet == y.quiet && x.status == y.status && x.ignoreMissing == y.ignoreMissing && x.files == y.files &&
           x.digest == y.digest && x.algorithmGiven == y.algorithmGiven;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() <= 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    if (size == 0)
        args.clear();

    const ParsedOptions first = parseOptions(args);
    if (!first.ok) {
        require(!first.error.empty());
    } else {
        const Options& o = first.options;
        if (o.mode == Mode::Sum || o.mode == Mode::Check || o.mode == Mode::Expect) {
            require(!o.files.empty());
            // Every operand is one of the arguments, in order.
            std::size_t at = 0;
            for (const auto& f : o.files) {
                if (f == "-" && o.files.size() == 1)
                    break;  // standard input by default
                while (at < args.size() && args[at] != f)
                    ++at;
                require(at < args.size());
                ++at;
            }
        }
        if (o.mode == Mode::Check)
            require(!o.upper && o.style == OutputStyle::Plain);
        if (o.mode == Mode::Expect)
            require(o.files.size() == 1);
        if (o.digest)
            require(o.style != OutputStyle::Sfv && o.algorithmGiven);  // SFV holds CRC-32s only
        if (o.mode != Mode::Check)
            require(!o.quiet && !o.status && !o.ignoreMissing);
    }
    require(same(first, parseOptions(args)));
    return 0;
}
