#include "app/ClipboardVerdict.h"

#include "app/ChecksumText.h"
#include "engine/Candidates.h"
#include "engine/Digest.h"
#include "engine/FileStamp.h"
#include "platform/controls/TextBox.h"
#include "platform/forms/Form.h"
#include "platform/services/DoEvents.h"
#include "platform/services/SystemNames.h"

#include <QFileInfo>
#include <algorithm>
#include <filesystem>

namespace {

using Kind = BoxVerdict::Kind;
using Signed = VerdictWords::Signed;

QString fromBytes(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString lastComponent(const QString& name)
{
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(slash + 1);
}

std::string bytesOf(const QByteArray& bytes)
{
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

Signed signedWhat(SignatureChecks::Subject subject)
{
    switch (subject) {
    case SignatureChecks::Subject::List: return Signed::List;
    case SignatureChecks::Subject::PastedText: return Signed::PastedText;
    case SignatureChecks::Subject::File: return Signed::File;
    }
    return Signed::List;
}

// Whether the file at nativePath is one that can be read again, as the
// reader tells it after its read: a regular file with a size (a pipe, a
// device or a pseudo-file of /proc gives its bytes once).
bool rereadable(const QByteArray& nativePath)
{
    std::error_code error;
    const std::filesystem::path path(bytesOf(nativePath));
    return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > 0 && !error;
}

}  // namespace

ClipboardVerdict::ClipboardVerdict(Form& form, TextBox* box, TextBox* reference, ChecksumRows& rows)
    : form_(form), box_(box), reference_(reference), rows_(rows)
{
}

QString ClipboardVerdict::firstName() const
{
    return QFileInfo(chosenPath_).fileName();
}

bool ClipboardVerdict::fromList(const QString& text) const
{
    return list_ && text.compare(list_->text, Qt::CaseInsensitive) == 0;
}

PublishedReading ClipboardVerdict::reading(const QString& text, std::vector<DigestAlgorithm>* uncomputable) const
{
    const bool listed = fromList(text);
    if (!lastRead_ || lastRead_->text != text || lastRead_->fileName != firstName() || lastRead_->fromList != listed) {
        PublishedReading r;
        if (listed) {
            r = list_->found.reading;
        } else if (text.size() <= kMostText) {
            const QByteArray bytes = text.toUtf8();
            const QByteArray name = SystemNames::encode(firstName());
            r = readPastedChecksum(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                   std::string_view(name.constData(), std::size_t(name.size())));
        }
        const Computable c = computable(r.digest.algorithms);
        r.digest.algorithms = c.computed;
        lastRead_ = Read{text, firstName(), listed, std::move(r), c.lacking};
    }
    if (uncomputable)
        *uncomputable = lastRead_->uncomputable;
    return lastRead_->reading;
}

QString ClipboardVerdict::subject(const PublishedDigest& digest, const std::vector<DigestAlgorithm>& algorithms,
                                  const QString& text) const
{
    const QString listedFor = fromBytes(digest.name);
    const bool other = !listedFor.isEmpty() && lastComponent(listedFor).compare(firstName(), Qt::CaseInsensitive) != 0;
    return VerdictWords::subject(algorithms, fromList(text) ? list_->found.listName : QString(),
                                 other ? listedFor : QString());
}

QString ClipboardVerdict::source(const QString& text) const
{
    return fromList(text) ? list_->found.listName : QStringLiteral("the pasted text");
}

void ClipboardVerdict::show(BoxVerdict verdict)
{
    checksum_ = std::move(verdict);
    present();
}

void ClipboardVerdict::keep()
{
    checksum_.words.clear();
    present();
}

BoxVerdict ClipboardVerdict::joinedVerdict() const
{
    BoxVerdict v = checksum_;
    QString clause;
    if (signature_) {
        if (!signatureOutcome_) {
            clause = VerdictWords::checkingSignature(signedWhat(signature_->subject));
            // Not green before the signature is known.
            if (v.kind == Kind::Match)
                v.kind = Kind::Pending;
        } else {
            const SignatureChecks::Outcome& o = *signatureOutcome_;
            clause = o.covered ? o.words : VerdictWords::notWhatWasSigned(signedWhat(signature_->subject));
            for (const QString& note : o.notes)
                clause = VerdictWords::joined(clause, note);
            using signature::Trust;
            switch (o.covered ? o.trust : Trust::Bad) {
            case Trust::Good:
                // The file's own signature, with no checksum in the box, is
                // the verdict.
                if (signature_->subject == SignatureChecks::Subject::File && box_->Text().isEmpty())
                    v.kind = Kind::Match;
                break;
            case Trust::KeyNotAdded:
            case Trust::None: break;
            case Trust::Bad: v.kind = Kind::Mismatch; break;
            case Trust::Expired:
            case Trust::Revoked:
            case Trust::CannotBeChecked:
                if (v.kind == Kind::Match)
                    v.kind = Kind::Unverified;
                break;
            }
        }
    } else if (fromList(box_->Text())) {
        // A list beside the file with no signature beside it says so: it
        // shows the download was not damaged, not that it was not replaced.
        clause = SignatureChecks::unsignedListWords();
    }
    // What a clear-signed text holds outside its signed part is never read.
    const PublishedReading r = reading(box_->Text());
    clause = VerdictWords::joined(clause, VerdictWords::outside(r.outsideLines));
    if (!clause.isEmpty())
        v.words = VerdictWords::joined(VerdictWords::of(checksum_), clause);
    return v;
}

void ClipboardVerdict::present()
{
    const BoxVerdict v = joinedVerdict();
    if (v.words.isEmpty())
        box_->setBackColorSpoken(verdictColor(v.kind), VerdictWords::plain(v.kind));
    else
        box_->setBackColor(verdictColor(v.kind), v.words);
}

bool ClipboardVerdict::SignatureSubject::sameAs(const SignatureSubject& other) const
{
    return subject == other.subject && path == other.path && signaturePath == other.signaturePath &&
           (subject == SignatureChecks::Subject::File || text.compare(other.text, Qt::CaseInsensitive) == 0);
}

std::optional<ClipboardVerdict::SignatureSubject> ClipboardVerdict::wantedSignature() const
{
    if (chosenPath_.isEmpty())
        return std::nullopt;
    using Subject = SignatureChecks::Subject;
    const QString text = box_->Text();
    // The signature over where the checksum came from, when it has one;
    // else the file's own.
    if (fromList(text)) {
        if (const auto sig = SignatureChecks::besideList(bytesOf(QFile::encodeName(list_->found.listPath))))
            return SignatureSubject{Subject::List, list_->text, chosenPath_, *sig};
        if (SignatureChecks::holdsClearSigned(bytesOf(list_->found.text)))
            return SignatureSubject{Subject::List, list_->text, chosenPath_, {}};
    } else if (SignatureChecks::holdsClearSigned(bytesOf(text.toUtf8()))) {
        return SignatureSubject{Subject::PastedText, text, chosenPath_, {}};
    }
    if (const auto sig = SignatureChecks::besideFile(bytesOf(chosenBytes_)))
        return SignatureSubject{Subject::File, {}, chosenPath_, *sig};
    return std::nullopt;
}

SignatureChecks::Request ClipboardVerdict::signatureRequest(const SignatureSubject& wanted) const
{
    SignatureChecks::Request request;
    request.subject = wanted.subject;
    request.signaturePath = wanted.signaturePath;
    switch (wanted.subject) {
    case SignatureChecks::Subject::List:
        request.bytes = bytesOf(list_->found.text);
        request.name = list_->found.listName.toStdString();
        break;
    case SignatureChecks::Subject::PastedText:
        request.bytes = bytesOf(wanted.text.toUtf8());
        request.name = "the pasted text";
        break;
    case SignatureChecks::Subject::File: request.filePath = bytesOf(chosenBytes_); break;
    }
    return request;
}

void ClipboardVerdict::checkSignature(bool force)
{
    const std::optional<SignatureSubject> wanted = wantedSignature();
    if (!force && (signature_ ? wanted && signature_->sameAs(*wanted) : !wanted))
        return;
    // Whatever was checked for the old text or file is void.
    signatures_.stop();
    ++signatureTicket_;
    signature_ = wanted;
    signatureOutcome_.reset();
    if (!wanted)
        return;
    const std::uint64_t ticket = signatureTicket_;
    signatures_.start(signatureRequest(*wanted),
                      [this, ticket](const SignatureChecks::Outcome& outcome) { signatureFound(ticket, outcome); });
}

void ClipboardVerdict::signatureFound(std::uint64_t ticket, const SignatureChecks::Outcome& outcome)
{
    if (ticket != signatureTicket_ || !signature_)
        return;
    // Only for the text and the first file it was checked for; anything
    // else calls for a check of its own.
    const std::optional<SignatureSubject> wanted = wantedSignature();
    if (!wanted || !wanted->sameAs(*signature_)) {
        checkSignature(false);
        present();
        return;
    }
    signatureOutcome_ = outcome;
    present();
}

void ClipboardVerdict::shutdown()
{
    signatures_.shutdown();
    ++signatureTicket_;
    signature_.reset();
    signatureOutcome_.reset();
}

void ClipboardVerdict::forgetList()
{
    list_.reset();
    lastRead_.reset();
}

void ClipboardVerdict::textChanged()
{
    // Whatever runs for the old text is void, whatever the new one is.
    rows_.overtake(ChecksumRows::Row::Clipboard);
    if (list_ && !fromList(box_->Text()))
        forgetList();
    if (!choosing_)
        checkSignature(false);
    if (!reference_->Text().isEmpty()) {
        judge();
        return;
    }
    judgeWithoutReference();
}

void ClipboardVerdict::judgeWithoutReference()
{
    // No first checksum: the box keeps its colour. While a first file is
    // read, a digest for it waits for that read, in words.
    const QString text = box_->Text();
    if (text.size() > kMostText) {
        show({Kind::Unverified, VerdictWords::tooLong(kMostText)});
        return;
    }
    const PublishedReading r = reading(text);
    if (reading_ && r.kind == PublishedReading::Kind::Found && !r.digest.algorithms.empty())
        show({Kind::Pending, VerdictWords::verifying(subject(r.digest, {r.digest.algorithms.front()}, text))});
    else
        keep();
}

void ClipboardVerdict::firstFileChosen(const QString& path, const QByteArray& nativePath)
{
    rows_.overtake(ChecksumRows::Row::Clipboard);
    published_.forget();
    chosenPath_ = path;
    chosenBytes_ = nativePath;
    reading_ = true;
    choosing_ = true;
    fillFromListBeside(path);
    choosing_ = false;
    checkSignature(true);
    // The old verdict was for the old file: a digest waits for this one in
    // words. The checksum rule keeps its colour until the first checksum.
    const QString text = box_->Text();
    const PublishedReading r = reading(text);
    if (r.kind == PublishedReading::Kind::NotListed)
        show({Kind::Unverified, VerdictWords::notNamed(firstName())});
    else if (r.kind == PublishedReading::Kind::Contradictory)
        show({Kind::Contradictory, VerdictWords::contradicts(source(text), r.digest.algorithms, firstName())});
    else
        judgeWithoutReference();
}

void ClipboardVerdict::fillFromListBeside(const QString& path)
{
    // A box the person filled is never replaced; one this program filled
    // from the old file's list is.
    const bool ours = fromList(box_->Text());
    if (!box_->Text().isEmpty() && !ours)
        return;
    std::optional<ListBeside::Found> found = ListBeside::find(path);
    if (!found) {
        if (ours) {
            forgetList();
            box_->setText(QString());
            show({});
        }
        return;
    }
    // Set first, so that the box's Change knows the text as the list's.
    const QString text = fromBytes(found->reading.digest.digits);
    list_ = FromList{text, std::move(*found)};
    lastRead_.reset();
    box_->setText(text);
}

std::unique_ptr<ClipboardVerdict::Collector> ClipboardVerdict::collectorForRead() const
{
    const PublishedReading r = reading(box_->Text());
    if (r.kind != PublishedReading::Kind::Found || r.digest.algorithms.empty())
        return nullptr;
    // Of a file that cannot be read again, every candidate in this one read.
    const std::vector<DigestAlgorithm> wanted =
        nextRead(standing(r.digest.algorithms, r.digest.digits, {}), rereadable(chosenBytes_));
    return std::make_unique<Collector>(wanted);
}

void ClipboardVerdict::firstFileRead(const Checksum& crc, Collector* collected)
{
    reading_ = false;
    if (crc.outcome == Checksum::Outcome::Ok)
        published_.rememberFirstFile(chosenBytes_, crc.regularFile, collected);
    else
        published_.forget();
}

void ClipboardVerdict::judgeIfFilled()
{
    if (!box_->Text().isEmpty())
        judge();
}

void ClipboardVerdict::clear()
{
    rows_.overtake(ChecksumRows::Row::Clipboard);
    published_.forget();
    chosenPath_.clear();
    chosenBytes_.clear();
    reading_ = false;
    forgetList();
    signatures_.stop();
    ++signatureTicket_;
    signature_.reset();
    signatureOutcome_.reset();
    checksum_ = {};
}

void ClipboardVerdict::judge()
{
    rows_.overtake(ChecksumRows::Row::Clipboard);
    const QString text = box_->Text();
    if (text.size() > kMostText) {
        show({Kind::Unverified, VerdictWords::tooLong(kMostText)});
        return;
    }
    std::vector<DigestAlgorithm> uncomputable;
    const PublishedReading r = reading(text, &uncomputable);
    switch (r.kind) {
    case PublishedReading::Kind::NotListed: show({Kind::Unverified, VerdictWords::notNamed(firstName())}); return;
    case PublishedReading::Kind::Contradictory: {
        std::vector<DigestAlgorithm> kinds = r.digest.algorithms;
        kinds.insert(kinds.end(), uncomputable.begin(), uncomputable.end());
        show({Kind::Contradictory, VerdictWords::contradicts(source(text), kinds, firstName())});
        return;
    }
    case PublishedReading::Kind::None:
    case PublishedReading::Kind::Found: break;
    }
    if (r.kind == PublishedReading::Kind::Found && r.digest.algorithms.empty() && !uncomputable.empty()) {
        show({Kind::Unverified,
              VerdictWords::notVerified(subject(r.digest, uncomputable, text), VerdictWords::notComputedHere())});
        return;
    }
    if (r.kind == PublishedReading::Kind::None || r.digest.algorithms.empty()) {
        // The checksum rule; a CRC-32 from a list beside says so.
        const Kind kind = checksumsEqual(text, reference_->Text()) ? Kind::Match : Kind::Mismatch;
        QString words;
        if (fromList(text))
            words = kind == Kind::Match ? VerdictWords::matches(subject({}, {}, text))
                                        : VerdictWords::doesNotMatch(subject({}, {}, text));
        show({kind, words});
        return;
    }
    const PublishedDigest& d = r.digest;
    const QString all = subject(d, d.algorithms, text);
    if (!published_.known()) {
        show({Kind::Unverified, VerdictWords::notVerified(all, VerdictWords::noFileRead())});
        return;
    }
    const Standing s = published_.standing(d);
    if (s.match) {
        show({Kind::Match, VerdictWords::matches(subject(d, {*s.match}, text))});
        return;
    }
    if (s.untried.empty()) {
        show({Kind::Mismatch, VerdictWords::doesNotMatch(all)});
        return;
    }
    const QString tried = s.mismatched.empty() ? QString() : subject(d, s.mismatched, text);
    if (!published_.rereadable()) {
        show({Kind::Unverified,
              VerdictWords::notVerifiedAfter(tried, subject(d, s.untried, text), VerdictWords::cannotBeReadAgain())});
        return;
    }
    // The most likely first; the others of its length only once it did not
    // match.
    std::vector<DigestAlgorithm> next = nextRead(s, true);
    const QString waiting =
        tried.isEmpty() ? VerdictWords::verifying(subject(d, next, text)) : VerdictWords::thenVerifying(tried, next);
    verify(text, d, std::move(next), waiting);
}

// Reads the first file again under every rule of a checksum: it yields,
// shows the busy animation and the progress, and a newer text, a new first
// file, Clear or the window's end overtakes it, after which it writes
// nothing.
void ClipboardVerdict::verify(const QString& text, const PublishedDigest& digest,
                              std::vector<DigestAlgorithm> algorithms, const QString& waiting)
{
    Form::HandlerScope scope(&form_);
    ChecksumRows::Job job = rows_.start(ChecksumRows::Row::Clipboard);
    const QByteArray path = published_.firstPath();
    Collector collector(algorithms);
    QString failure;
    Checksum read;
    std::optional<FileStamp> before;
    const QString what = subject(digest, algorithms, text);
    // clang-format off
    job([&] { show({Kind::Pending, waiting}); })
       ([&] { job.busy(); })
       ([&] { DoEvents(); })
       // The digest alone, as fast as the command line's: whether the file
       // is still the one first read is told by its stamp, not by a CRC-32.
       ([&] {
           before = published_.stampNow();
           read = job.bytesQuietly(path, *collector.sink(), &failure);
       })
       ([&] {
           // Only for the text and the file it was computed for.
           if (box_->Text() != text || published_.firstPath() != path)
               return;
           if (read.outcome != Checksum::Outcome::Ok)
               show({Kind::Unverified, VerdictWords::notVerified(what, failure)});
           else if (!published_.addDigests(before, published_.stampNow(), collector))
               show({Kind::Unverified, VerdictWords::notVerified(what, VerdictWords::fileChanged())});
           else
               judge();
       })
       ([&] { job.idle(); });
    // clang-format on
}
