#include "app/ClipboardVerdict.h"

#include "app/ChecksumText.h"
#include "app/ListBeside.h"
#include "engine/Digest.h"
#include "platform/controls/TextBox.h"
#include "platform/forms/Form.h"
#include "platform/services/DoEvents.h"
#include "platform/services/OleColor.h"
#include "platform/services/SystemNames.h"

#include <QFileInfo>
#include <algorithm>

namespace {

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

// The same checksum for the same file, as two readings found it.
bool sameDigest(const PublishedDigest& a, const PublishedDigest& b)
{
    return a.algorithms == b.algorithms && a.name == b.name &&
           QString::fromLatin1(a.digits.data(), qsizetype(a.digits.size()))
                   .compare(QString::fromLatin1(b.digits.data(), qsizetype(b.digits.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace

ClipboardVerdict::ClipboardVerdict(Form& form, TextBox* box, TextBox* reference, ChecksumRows& rows)
    : form_(form), box_(box), reference_(reference), rows_(rows), checksumColor_(box->BackColor())
{
}

QString ClipboardVerdict::firstName() const
{
    return QFileInfo(chosenPath_).fileName();
}

bool ClipboardVerdict::fromList(const QString& text) const
{
    return !listText_.isEmpty() && text.compare(listText_, Qt::CaseInsensitive) == 0;
}

PublishedReading ClipboardVerdict::reading(const QString& text, std::vector<DigestAlgorithm>* uncomputable) const
{
    const QByteArray bytes = text.toUtf8();
    const QByteArray name = SystemNames::encode(firstName());
    PublishedReading r = readPastedChecksum(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                            std::string_view(name.constData(), std::size_t(name.size())));
    std::vector<DigestAlgorithm>& algorithms = r.digest.algorithms;
    const auto missing = std::stable_partition(algorithms.begin(), algorithms.end(), digestAvailable);
    if (uncomputable)
        uncomputable->assign(missing, algorithms.end());
    algorithms.erase(missing, algorithms.end());
    return r;
}

QString ClipboardVerdict::subject(const PublishedDigest& digest, const std::vector<DigestAlgorithm>& algorithms,
                                  const QString& text) const
{
    QString s = algorithms.empty() ? QStringLiteral("CRC-32") : PublishedChecksum::names(algorithms);
    if (fromList(text))
        s += QStringLiteral(" from ") + listName_;
    const QString listedFor = fromBytes(digest.name);
    if (!listedFor.isEmpty() && lastComponent(listedFor).compare(firstName(), Qt::CaseInsensitive) != 0)
        s += QStringLiteral(" listed for ") + listedFor;
    return s;
}

void ClipboardVerdict::show(std::uint32_t color, const QString& words)
{
    checksumColor_ = color;
    checksumWords_ = words;
    present();
}

void ClipboardVerdict::present()
{
    std::uint32_t color = checksumColor_;
    QString words = checksumWords_;
    QString clause;
    if (signature_) {
        if (!signatureOutcome_) {
            static const QString kWhose[] = {QStringLiteral("the list's"), QStringLiteral("the pasted text's"),
                                             QStringLiteral("the file's")};
            clause = QStringLiteral("checking ") + kWhose[int(signature_->subject)] + QStringLiteral(" signature ...");
            // Not green before the signature is known.
            if (color == OleColor::Green)
                color = OleColor::ButtonFace;
        } else {
            clause = signatureOutcome_->words;
            switch (signatureOutcome_->trust) {
            case SignatureChecks::Trust::Good:
                // The file's own signature, with no checksum in the box, is
                // the verdict.
                if (signature_->subject == SignatureChecks::Subject::File && box_->Text().isEmpty())
                    color = OleColor::Green;
                break;
            case SignatureChecks::Trust::KeyNotAdded: break;
            case SignatureChecks::Trust::Distrust: color = OleColor::Red; break;
            case SignatureChecks::Trust::Unreliable:
                if (color == OleColor::Green)
                    color = OleColor::ButtonFace;
                break;
            }
        }
    } else if (fromList(box_->Text())) {
        // A list beside the file with no signature beside it says so: it
        // shows the download was not damaged, not that it was not replaced.
        clause = SignatureChecks::unsignedListWords();
    }
    if (!clause.isEmpty()) {
        const QString checksum = words.isEmpty() ? TextBox::verdictDescription(checksumColor_) : words;
        words = checksum.isEmpty() ? clause : checksum + QStringLiteral("; ") + clause;
    }
    box_->setBackColor(color, words);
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
        if (const auto sig = SignatureChecks::besideList(bytesOf(QFile::encodeName(listPath_))))
            return SignatureSubject{Subject::List, listText_, chosenPath_, *sig};
        if (SignatureChecks::holdsClearSigned(bytesOf(listBytes_)))
            return SignatureSubject{Subject::List, listText_, chosenPath_, {}};
    } else if (SignatureChecks::holdsClearSigned(bytesOf(text.toUtf8()))) {
        return SignatureSubject{Subject::PastedText, text, chosenPath_, {}};
    }
    if (const auto sig = SignatureChecks::besideFile(bytesOf(QFile::encodeName(chosenPath_))))
        return SignatureSubject{Subject::File, {}, chosenPath_, *sig};
    return std::nullopt;
}

SignatureChecks::Request ClipboardVerdict::signatureRequest(const SignatureSubject& wanted) const
{
    SignatureChecks::Request request;
    request.subject = wanted.subject;
    request.signaturePath = wanted.signaturePath;
    const std::string fileName = bytesOf(QFile::encodeName(firstName()));
    switch (wanted.subject) {
    case SignatureChecks::Subject::List: {
        request.bytes = bytesOf(listBytes_);
        request.name = listName_.toStdString();
        // The box shows the list's line for the file: the signed text must
        // hold that same line.
        request.covers = [shown = listDigest_, fileName](std::string_view signedText) {
            const PublishedReading part = readListBeside(signedText, fileName);
            return part.kind == PublishedReading::Kind::Found && sameDigest(part.digest, shown);
        };
        break;
    }
    case SignatureChecks::Subject::PastedText: {
        request.bytes = bytesOf(wanted.text.toUtf8());
        request.name = "the pasted text";
        request.covers = [whole = readPastedChecksum(request.bytes, fileName), fileName](std::string_view signedText) {
            const PublishedReading part = readPastedChecksum(signedText, fileName);
            return part.kind == whole.kind &&
                   (whole.kind != PublishedReading::Kind::Found || sameDigest(part.digest, whole.digest));
        };
        break;
    }
    case SignatureChecks::Subject::File: request.filePath = bytesOf(QFile::encodeName(wanted.path)); break;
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

void ClipboardVerdict::textChanged()
{
    // Whatever runs for the old text is void, whatever the new one is.
    rows_.overtake(ChecksumRows::Row::Clipboard);
    if (!listText_.isEmpty() && !fromList(box_->Text())) {
        listText_.clear();
        listName_.clear();
        listPath_.clear();
        listBytes_.clear();
    }
    if (!choosing_)
        checkSignature(false);
    if (!reference_->Text().isEmpty()) {
        judge();
        return;
    }
    // No first checksum: the box keeps its colour. While a first file is
    // read, a digest for it waits for that read, in words.
    const QString text = box_->Text();
    const PublishedReading r = reading(text);
    if (reading_ && r.kind == PublishedReading::Kind::Found && !r.digest.algorithms.empty())
        show(OleColor::ButtonFace, QStringLiteral("Verifying ") +
                                       subject(r.digest, {r.digest.algorithms.front()}, text) + QStringLiteral(" ..."));
    else
        show(checksumColor_, QString());
}

void ClipboardVerdict::firstFileChosen(const QString& path)
{
    rows_.overtake(ChecksumRows::Row::Clipboard);
    published_.forget();
    chosenPath_ = path;
    reading_ = true;
    choosing_ = true;
    fillFromListBeside(path);
    choosing_ = false;
    checkSignature(true);
    // The old verdict was for the old file: a digest waits for this one in
    // words. The checksum rule keeps its colour until the first checksum.
    const QString text = box_->Text();
    const PublishedReading r = reading(text);
    if (r.kind == PublishedReading::Kind::Found && !r.digest.algorithms.empty())
        show(OleColor::ButtonFace, QStringLiteral("Verifying ") +
                                       subject(r.digest, {r.digest.algorithms.front()}, text) + QStringLiteral(" ..."));
    else if (r.kind == PublishedReading::Kind::NotListed)
        show(OleColor::ButtonFace, QStringLiteral("the pasted list does not name ") + firstName());
    else
        present();
}

void ClipboardVerdict::fillFromListBeside(const QString& path)
{
    // A box the person filled is never replaced; one this program filled
    // from the old file's list is.
    const bool ours = fromList(box_->Text());
    if (!box_->Text().isEmpty() && !ours)
        return;
    const std::optional<ListBeside::Found> found = ListBeside::find(path);
    if (!found) {
        if (ours) {
            listText_.clear();
            listName_.clear();
            listPath_.clear();
            listBytes_.clear();
            box_->setText(QString());
            show(OleColor::ButtonFace, QString());
        }
        return;
    }
    // Set first, so that the box's Change knows the text as the list's.
    listText_ = fromBytes(found->digest.digits);
    listName_ = found->listName;
    listPath_ = found->listPath;
    listBytes_ = found->text;
    listDigest_ = found->digest;
    box_->setText(listText_);
}

std::unique_ptr<ClipboardVerdict::Collector> ClipboardVerdict::collectorForRead() const
{
    const PublishedReading r = reading(box_->Text());
    if (r.kind != PublishedReading::Kind::Found || r.digest.algorithms.empty())
        return nullptr;
    return std::make_unique<Collector>(std::vector<DigestAlgorithm>{r.digest.algorithms.front()});
}

void ClipboardVerdict::firstFileRead(const QByteArray& path, const Checksum& crc, Collector* collected)
{
    reading_ = false;
    if (crc.outcome == Checksum::Outcome::Ok)
        published_.rememberFirstFile(path, crc.regularFile, collected);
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
    reading_ = false;
    listText_.clear();
    listName_.clear();
    listPath_.clear();
    listBytes_.clear();
    signatures_.stop();
    ++signatureTicket_;
    signature_.reset();
    signatureOutcome_.reset();
    checksumColor_ = OleColor::ButtonFace;
    checksumWords_.clear();
}

void ClipboardVerdict::judge()
{
    rows_.overtake(ChecksumRows::Row::Clipboard);
    const QString text = box_->Text();
    std::vector<DigestAlgorithm> uncomputable;
    const PublishedReading r = reading(text, &uncomputable);
    if (r.kind == PublishedReading::Kind::NotListed) {
        show(OleColor::ButtonFace, QStringLiteral("the pasted list does not name ") + firstName());
        return;
    }
    if (r.kind == PublishedReading::Kind::Found && r.digest.algorithms.empty() && !uncomputable.empty()) {
        show(OleColor::ButtonFace,
             subject(r.digest, uncomputable, text) + QStringLiteral(" not verified: this system does not compute it"));
        return;
    }
    if (r.kind == PublishedReading::Kind::None || r.digest.algorithms.empty()) {
        // The checksum rule; a CRC-32 from a list beside says so.
        const std::uint32_t color = checksumsEqual(text, reference_->Text()) ? OleColor::Green : OleColor::Red;
        show(color, fromList(text)
                        ? subject({}, {}, text) + (color == OleColor::Green ? QStringLiteral(" matches")
                                                                            : QStringLiteral(" does not match"))
                        : QString());
        return;
    }
    const PublishedDigest& d = r.digest;
    const QString all = subject(d, d.algorithms, text);
    if (!published_.known()) {
        show(OleColor::ButtonFace, all + QStringLiteral(" not verified: no file has been read"));
        return;
    }
    const PublishedChecksum::Standing s = published_.standing(d);
    if (s.match) {
        show(OleColor::Green, subject(d, {*s.match}, text) + QStringLiteral(" matches"));
        return;
    }
    if (s.untried.empty()) {
        show(OleColor::Red, all + QStringLiteral(" does not match"));
        return;
    }
    QString tried;
    if (!s.mismatched.empty())
        tried = subject(d, s.mismatched, text) + QStringLiteral(" does not match; ");
    if (!published_.rereadable()) {
        show(OleColor::ButtonFace,
             tried + subject(d, s.untried, text) + QStringLiteral(" not verified: the file cannot be read again"));
        return;
    }
    // The most likely first; the others of its length only once it did not
    // match.
    std::vector<DigestAlgorithm> next = s.untried;
    if (s.mismatched.empty())
        next.resize(1);
    const QString waiting =
        tried.isEmpty()
            ? QStringLiteral("Verifying ") + subject(d, next, text) + QStringLiteral(" ...")
            : tried + QStringLiteral("verifying ") + PublishedChecksum::names(next) + QStringLiteral(" ...");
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
    job([&] { show(OleColor::ButtonFace, waiting); })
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
               show(OleColor::ButtonFace, what + QStringLiteral(" not verified: ") + failure);
           else if (!published_.addDigests(before, published_.stampNow(), collector))
               show(OleColor::ButtonFace,
                    what + QStringLiteral(" not verified: the file has changed since its checksum was taken"));
           else
               judge();
       })
       ([&] { job.idle(); });
    // clang-format on
}
