#include "engine/ChecksumList.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view s) { return withoutBlanksAround(s); }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kSignatureBegins = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view kSignatureEnds = "-----END PGP SIGNATURE-----";

// A line as the list holds it: the "\r" of "\r\n" and, on the first line, a
// byte-order mark some editors write are not part of it.
std::string_view listLine(std::string_view line, std::size_t number) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    return line;
}

}  // namespace

ListSource memoryListSource(std::string_view bytes) {
    auto left = std::make_shared<std::string_view>(bytes);
    return [left](char* into, std::size_t size) -> long {
        const std::size_t n = std::min(size, left->size());
        if (n == 0) return 0;
        std::memcpy(into, left->data(), n);
        left->remove_prefix(n);
        return static_cast<long>(n);
    };
}

ListSource chainedListSource(std::string first, ListSource rest) {
    auto held = std::make_shared<std::string>(std::move(first));
    auto given = std::make_shared<std::size_t>(0);
    return [held, given, rest = std::move(rest)](char* into, std::size_t size) -> long {
        if (*given < held->size()) {
            const std::size_t n = std::min(size, held->size() - *given);
            std::memcpy(into, held->data() + *given, n);
            *given += n;
            return static_cast<long>(n);
        }
        return rest ? rest(into, size) : 0;
    };
}

ListLineSplitter::ListLineSplitter(ListSource read) : read_(std::move(read)), buffer_(kMaxLine + 1 + kChunk) {}

ListLineSplitter::Status ListLineSplitter::next(std::string& line) {
    if (stuck_ != Status::Line) return stuck_;
    for (;;) {
        const char* const from = buffer_.data() + begin_;
        const char* const to = buffer_.data() + end_;
        if (const char* nl = std::find(from, to, '\n'); nl != to) {
            if (static_cast<std::size_t>(nl - from) > kMaxLine) return stuck_ = Status::TooLong;
            line.assign(from, nl);
            begin_ += static_cast<std::size_t>(nl - from) + 1;
            return Status::Line;
        }
        if (end_ - begin_ > kMaxLine) return stuck_ = Status::TooLong;
        if (atEnd_) {
            if (begin_ == end_) return Status::End;
            line.assign(from, to);  // a last line without its "\n"
            begin_ = end_;
            return Status::Line;
        }
        if (begin_ > 0) {
            std::memmove(buffer_.data(), from, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        // At most kMaxLine bytes are held here, so at least kChunk bytes of
        // room are left.
        const long got = read_(buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0) {
            error_ = static_cast<int>(-got);
            return stuck_ = Status::Error;
        }
        if (got == 0)
            atEnd_ = true;
        else
            end_ += static_cast<std::size_t>(got);
    }
}

bool isClearSignedHeader(std::string_view line) { return trimmed(line) == "-----BEGIN PGP SIGNED MESSAGE-----"; }

ListShape shapeOf(std::string_view bytes) {
    // Lines as ListText reads them: a byte-order mark before line 1 is not
    // part of its header.
    for (std::size_t number = 1; !bytes.empty(); ++number) {
        const std::size_t end = bytes.find('\n');
        if (isClearSignedHeader(listLine(bytes.substr(0, end), number))) return ListShape::ClearSigned;
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return ListShape::Plain;
}

ListText::ListText(ListSource source, ListShape shape) : lines_(std::move(source)), shape_(shape) {}

ListText::Event ListText::next() {
    for (;;) {
        Event e;
        e.line = number_ + 1;
        switch (lines_.next(line_)) {
            case ListLineSplitter::Status::End: return e;
            case ListLineSplitter::Status::TooLong: e.kind = Kind::TooLong; return e;
            case ListLineSplitter::Status::Error:
                e.kind = Kind::ReadError;
                e.error = lines_.error();
                return e;
            case ListLineSplitter::Status::Line: break;
        }
        ++number_;
        std::string_view line = listLine(line_, number_);
        if (shape_ == ListShape::Plain) {
            if (isClearSignedHeader(line)) {
                e.kind = Kind::SignedBlockLate;
                return e;
            }
            e.kind = Kind::Line;
            e.text = line;
            return e;
        }
        const std::string_view bare = trimmed(line);
        switch (state_) {
            case State::Before:
                if (isClearSignedHeader(line))
                    state_ = State::Header;
                else if (!bare.empty())
                    ++outside_;
                continue;
            case State::Header:
                // "Hash: SHA256" and the like, up to a blank line. A header
                // that runs into the signature leaves no signed text, and
                // the signature is not to be mistaken for it.
                if (bare.empty())
                    state_ = State::Signed;
                else if (bare == kSignatureBegins)
                    state_ = State::Signature;
                continue;
            case State::Signed:
                if (bare == kSignatureBegins) {
                    state_ = State::Signature;
                    continue;
                }
                // A signed line that starts with "-" is written "- -..."; the
                // signature covers each line without the blanks at its end.
                if (line.substr(0, 2) == "- ") line.remove_prefix(2);
                while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
                e.kind = Kind::Line;
                e.text = line;
                return e;
            case State::Signature:
                if (bare == kSignatureEnds) state_ = State::After;
                continue;
            case State::After:
                if (!bare.empty()) ++outside_;
                continue;
        }
    }
}

ChecksumListReader::Event ChecksumListReader::next() {
    for (;;) {
        const ListText::Event t = text_.next();
        Event e;
        e.line = t.line;
        switch (t.kind) {
            case ListText::Kind::End: return e;
            case ListText::Kind::TooLong:
                e.kind = Kind::TooLong;
                e.problem = "line longer than " + std::to_string(ListLineSplitter::kMaxLine) +
                            " bytes; this is not a checksum list, the rest of it is not read";
                return e;
            case ListText::Kind::ReadError:
                e.kind = Kind::ReadError;
                e.error = t.error;
                e.problem = std::strerror(t.error);
                return e;
            case ListText::Kind::SignedBlockLate:
                e.kind = Kind::SignedBlockLate;
                e.problem =
                    "a clear-signed block begins here, after lines that are not signed; the rest of the list is "
                    "not read (name the list as a file to check only its signed part)";
                return e;
            case ListText::Kind::Line: break;
        }
        ListLineParser::Result r = parser_.parse(t.text);
        if (r.kind == ListLineParser::Kind::Skip) continue;
        if (r.kind == ListLineParser::Kind::Malformed) {
            e.kind = Kind::Malformed;
            return e;
        }
        e.kind = Kind::Entry;
        e.entry = std::move(r.entry);
        return e;
    }
}

std::string outsideWords(std::size_t lines) {
    if (lines == 0) return {};
    return std::to_string(lines) + (lines == 1 ? " line" : " lines") + " outside the signed text " +
           (lines == 1 ? "was" : "were") + " not read";
}

ListPrelude readListPrelude(const ListSource& source, std::size_t limit) {
    ListPrelude prelude;
    ListLineParser parser;
    std::size_t examined = 0;  // bytes of `taken` whose lines were looked at
    std::size_t number = 0;
    char buffer[16 * 1024];
    // Whether one whole line tells the shape.
    const auto tells = [&](std::string_view line) {
        line = listLine(line, ++number);
        if (isClearSignedHeader(line)) {
            prelude.shape = ListShape::ClearSigned;
            return true;
        }
        return parser.parse(line).kind == ListLineParser::Kind::Entry;
    };
    while (!prelude.ended && !prelude.error && prelude.taken.size() <= limit) {
        const long n = source(buffer, sizeof buffer);
        if (n < 0) {
            prelude.error = n;
            break;
        }
        if (n == 0) {
            prelude.ended = true;
            break;
        }
        prelude.taken.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = prelude.taken.find('\n', examined)) != std::string::npos; examined = nl + 1)
            if (tells(std::string_view(prelude.taken).substr(examined, nl - examined))) return prelude;
    }
    // A last line without its "\n"; short of the end, what follows the last
    // "\n" may be the start of a line only.
    if (prelude.ended && examined < prelude.taken.size()) tells(std::string_view(prelude.taken).substr(examined));
    return prelude;
}

ListShape scanListShape(const ListSource& source, std::size_t limit) {
    std::string held;       // the line not yet ended
    bool overlong = false;  // held is the end of a line too long to be armor
    std::size_t lines = 0;  // lines ended, for listLine's byte-order mark
    bool ended = false;     // held is a whole last line, not one cut by the limit
    char buffer[16 * 1024];
    for (std::size_t seen = 0; seen < limit;) {
        const long n = source(buffer, sizeof buffer);
        ended = n == 0;
        if (n <= 0) break;
        seen += static_cast<std::size_t>(n);
        held.append(buffer, static_cast<std::size_t>(n));
        std::size_t from = 0;
        for (std::size_t nl; (nl = held.find('\n', from)) != std::string::npos;
             from = nl + 1, overlong = false, ++lines)
            if (!overlong && isClearSignedHeader(listLine(std::string_view(held).substr(from, nl - from), lines + 1)))
                return ListShape::ClearSigned;
        held.erase(0, from);
        if (held.size() > ListLineSplitter::kMaxLine) {
            held.clear();
            overlong = true;
        }
    }
    return ended && !overlong && isClearSignedHeader(listLine(held, lines + 1)) ? ListShape::ClearSigned
                                                                                : ListShape::Plain;
}

bool readsTheSame(std::string_view signedText, std::string_view list, ListShape shape) {
    ListText verified(memoryListSource(signedText), ListShape::Plain);
    ListText read(memoryListSource(list), shape);
    // The next line that says something, without the blanks at its end
    // (the signature covers each line without them).
    const auto next = [](ListText& text) {
        for (;;) {
            ListText::Event e = text.next();
            if (e.kind != ListText::Kind::Line) return e;
            while (!e.text.empty() && (e.text.back() == ' ' || e.text.back() == '\t')) e.text.remove_suffix(1);
            if (!e.text.empty()) return e;
        }
    };
    for (;;) {
        const ListText::Event a = next(verified);
        const std::string aText(a.text);  // valid only until the next call
        const ListText::Event b = next(read);
        if (a.kind != b.kind) return false;
        if (a.kind != ListText::Kind::Line) return true;
        if (aText != b.text) return false;
    }
}
