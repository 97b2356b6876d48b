#include "app/SignatureChecks.h"

#include "engine/ChecksumList.h"
#include "signature/KeySet.h"
#include "signature/SignatureFiles.h"
#include "signature/SignatureWords.h"
#include "signature/Verifier.h"

#include <QMetaObject>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>

struct SignatureChecks::Run {
    std::uint64_t id = 0;
    std::stop_source stop;
    std::thread thread;
};

// What a worker found, handed to this thread.
struct SignatureChecks::Found {
    Subject subject = Subject::List;
    signature::SignatureResult result;
    bool covered = true;
    Done done;
};

namespace {

signature::SignatureResult verify(const SignatureChecks::Request& request, const signature::VerifyOptions& options)
{
    if (request.subject == SignatureChecks::Subject::File)
        return signature::verifyFileSignature(request.filePath, request.signaturePath, options);
    if (request.signaturePath.empty())
        return signature::verifyClearSigned(request.bytes, request.name, options);
    return signature::verifyDetached(request.bytes, request.signaturePath, options);
}

signature::Subject wordsSubject(SignatureChecks::Subject subject)
{
    switch (subject) {
    case SignatureChecks::Subject::List: return signature::Subject::List;
    case SignatureChecks::Subject::PastedText: return signature::Subject::PastedText;
    case SignatureChecks::Subject::File: return signature::Subject::File;
    }
    return signature::Subject::List;
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The verdict and its words, on the window's thread (the words read HOME).
SignatureChecks::Outcome outcomeOf(SignatureChecks::Subject subject, const signature::SignatureResult& result,
                                   bool covered)
{
    SignatureChecks::Outcome outcome;
    outcome.trust = result.trust();
    outcome.words = fromUtf8(signature::describe(result, wordsSubject(subject)));
    outcome.covered = covered;
    for (const std::string& note : result.notes)
        outcome.notes << fromUtf8(note);
    return outcome;
}

// Qt hands a queued call from the worker to the window's thread under its
// own locks, which the thread sanitizer cannot see (Qt is not built with
// it). Holding this lock while posting, and taking it before the call reads
// what it carries, makes the hand-over visible; it never waits in practice.
std::mutex& handOver()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

SignatureChecks::SignatureChecks() : context_(std::make_unique<QObject>()) {}

SignatureChecks::~SignatureChecks()
{
    shutdown();
}

void SignatureChecks::start(Request request, Done done)
{
    stop();
    auto run = std::make_unique<Run>();
    run->id = ++lastId_;
    // Read here, on the window's thread: the workers read no environment.
    signature::VerifyOptions options;
    options.keys.folder = signature::defaultKeyFolder();
    const char* path = std::getenv("PATH");
    options.searchPath = std::string(path ? path : "");
    options.stop = run->stop.get_token();
    QObject* context = context_.get();
    const std::uint64_t id = run->id;
    run->thread = std::thread([this, context, id, request = std::move(request), options = std::move(options),
                               done = std::move(done)] {
        auto found = std::make_shared<Found>();
        found->subject = request.subject;
        found->result = verify(request, options);
        // What gpgv wrote out of a clear-signed text must be the signed
        // part as read here, line for line.
        found->covered = !found->result.good() || request.subject == Subject::File || !request.signaturePath.empty() ||
                         readsTheSame(found->result.signedText, request.bytes, ListShape::ClearSigned);
        found->done = done;
        // Delivered only while this object (and so its context) lives.
        const std::lock_guard posting(handOver());
        QMetaObject::invokeMethod(
            context,
            [this, id, found] {
                {
                    const std::lock_guard delivered(handOver());
                }
                finished(id, found);
            },
            Qt::QueuedConnection);
    });
    runs_.push_back(std::move(run));
}

void SignatureChecks::finished(std::uint64_t id, const std::shared_ptr<Found>& found)
{
    bool stopped = true;
    for (auto it = runs_.begin(); it != runs_.end(); ++it) {
        if ((*it)->id != id)
            continue;
        // Its worker has posted this and is ending: the join is at once.
        (*it)->thread.join();
        stopped = (*it)->stop.stop_requested();
        runs_.erase(it);
        break;
    }
    if (stopped || found->result.verdict == signature::Verdict::Stopped)
        return;
    found->done(outcomeOf(found->subject, found->result, found->covered));
}

void SignatureChecks::stop()
{
    for (const auto& run : runs_)
        run->stop.request_stop();
}

void SignatureChecks::shutdown()
{
    stop();
    for (const auto& run : runs_)
        run->thread.join();
    runs_.clear();
}

std::optional<std::string> SignatureChecks::besideList(const std::string& listPath)
{
    return signature::signatureBeside(listPath, signature::Signed::List);
}

std::optional<std::string> SignatureChecks::besideFile(const std::string& filePath)
{
    return signature::signatureBeside(filePath, signature::Signed::File);
}

bool SignatureChecks::holdsClearSigned(std::string_view text)
{
    return shapeOf(text) == ListShape::ClearSigned;
}

QString SignatureChecks::unsignedListWords()
{
    signature::SignatureResult none;
    none.verdict = signature::Verdict::NoSignature;
    return fromUtf8(signature::describe(none, signature::Subject::List));
}
