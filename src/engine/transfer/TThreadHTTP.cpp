#include "engine/transfer/TThreadHTTP.h"

#include "engine/queue/ItemFiles.h"

#include "engine/documents/TTKApp.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/queue/TaskQueue.h"
#include "engine/transfer/TransferThread.h"
#include "engine/transfer/TssHTTP.h"
#include "net/SocketErrors.h"
#include "net/TFileBodySink.h"
#include "net/TagHTTP.h"
#include "pages/LocalNames.h"
#include "pages/UrlUtils.h"
#include "platform/CreatedFolders.h"
#include "platform/MessageSink.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

bool IsRedirect(int code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

int CodeOf(const QByteArray& text) {
    bool ok = false;
    const int code = text.toInt(&ok);
    return ok ? code : -1;
}

} // namespace

TThreadHTTP::TThreadHTTP(TssHTTP& owner, TagHTTP& http, TTKQItem* item, QByteArray userName,
                         QByteArray password)
    : HTTP(http), QItem(item), UserName(std::move(userName)), Password(std::move(password)), owner_(owner) {}

TThreadHTTP::~TThreadHTTP() {
    wait();
}

void TThreadHTTP::start(TransferThread& thread, QThread::Priority priority) {
    // What the transfer needs of its item is read here, on the owner's thread, instead of in a
    // call the transfer would wait for.
    try {
        if (QItem)
            ReadFacts();
    } catch (...) {
        factsError_ = std::current_exception();
    }
    runner_ = &thread;
    started_ = true;
    thread.Run(
        [this] {
            run();
            // Marked before the signal, so that whoever connects late still sees the end; the
            // object is only destroyed once this job has returned (see wait).
            finished_ = true;
            emit finished();
        },
        priority);
}

void TThreadHTTP::wait() {
    if (runner_ && started_)
        runner_->WaitIdle();
}

void TThreadHTTP::setPriority(QThread::Priority priority) {
    if (runner_)
        runner_->SetPriority(priority);
}

QString TThreadHTTP::PartialFileName(const QString& localFile) {
    return localFile + QStringLiteral(".part");
}

qint64 TThreadHTTP::IncompleteCount(const QByteArray& result) {
    return std::max<qint64>(TTKQItem::IncompleteBytes(result), 1);
}

template <typename F> void TThreadHTTP::Sync(F&& f) {
    std::exception_ptr error;
    auto call = [&] {
        try {
            f();
        } catch (...) {
            error = std::current_exception();
        }
    };
    if (QThread::currentThread() == owner_.thread())
        call();
    else
        QMetaObject::invokeMethod(&owner_, call, Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

template <typename F> void TThreadHTTP::Post(F&& f) {
    QMetaObject::invokeMethod(
        &owner_,
        [f = std::forward<F>(f)] {
            try {
                f();
            } catch (...) {
                // A display of the item's progress: the transfer's own outcome is recorded later.
            }
        },
        Qt::QueuedConnection);
}

void TThreadHTTP::run() {
    Busy = true;
    HTTP.SetFinished(0);
    remembered_ = HTTP.URL();
    std::exception_ptr error;
    try {
        if (QItem)
            Transfer();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        try {
            FailurePath(error);
        } catch (...) {
            // Nothing more can be recorded; the slot still ends.
        }
    }
    Finish();
}

void TThreadHTTP::CheckStop() {
    if (!stopRequested_ && !owner_.CancelRequested())
        return;
    QString message = SocketErrorMessage(SocketCode::Canceled);
    owner_.SetStatus(message);
    owner_.SetState(hsError);
    throw ECanceledError(message);
}

void TThreadHTTP::ReadFacts() {
    Sync([this] {
        TTKQItem* item = QItem;
        TTKTask* task = item->Task;
        if (item->URL.isEmpty())
            task->Queue.LoadDetails(item);
        facts_.url = item->URL;
        facts_.lastModified = item->LastModified;
        facts_.result = item->Result;
        facts_.mark = item->Mark;
        facts_.page = item->IsPage();
        item->LocalFile = ItemLocalFile(task->App(), *task, *item);
        facts_.localFile = item->LocalFile;
        if (const TTKQItem* owner = task->Queue.LocalFileOwner(item))
            facts_.fileOwner = task->Queue.AddressLine(owner->Number());
    });
}

void TThreadHTTP::ReadFields(const TmsHeaders& headers) {
    for (const QByteArray& line : headers.Lines()) {
        if (line.startsWith("HTTP/")) {
            HttpCode = line.split(' ').value(1);
            const qsizetype space = line.indexOf(' ');
            HttpStatus = space < 0 ? QByteArray() : line.mid(space + 1);
            continue;
        }
        // Header names are compared without letter case, as servers write them either way.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        QByteArray* field = nullptr;
        const auto named = [&](const char* name, QByteArray& target) {
            if (!field && qstrnicmp(line.constData(), colon, name) == 0)
                field = &target;
        };
        named("location", HttpLocation);
        named("date", HttpDate);
        named("content-type", HttpContentType);
        named("content-length", HttpContentLength);
        named("last-modified", HttpLastModified);
        named("server", HttpServer);
        if (!field)
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (field == &HttpLocation)
            HttpLocation = value.left(value.indexOf(' ') < 0 ? value.size() : value.indexOf(' '));
        else
            *field = value;
    }
}

int TThreadHTTP::Head() {
    CheckStop();
    const bool credentials = !UserName.isEmpty() && !Password.isEmpty();
    return credentials ? HTTP.Head(UserName, Password) : HTTP.Head();
}

void TThreadHTTP::EnsureSink() {
    if (!sink_) {
        // The body goes into an unnamed file in the item's folder, never over the item's file.
        sink_ = TFileBodySink::Unnamed(facts_.folder, owner_.Setup().createdFolders.get());
        HTTP.SetBodySink(sink_.get());
    }
}

int TThreadHTTP::GetHeader() {
    CheckStop();
    EnsureSink();
    const bool credentials = !UserName.isEmpty() && !Password.isEmpty();
    return credentials ? HTTP.GetHeader(UserName, Password) : HTTP.GetHeader();
}

void TThreadHTTP::ReceiveBody() {
    try {
        HTTP.ReceiveBody();
        return;
    } catch (const ESocketError& e) {
        if (e.Code() != SocketCode::ResumeMismatch)
            throw;
    }
    // As with two requests: a part that does not continue the partial file is not used; the
    // whole resource is asked for again.
    HTTP.SetRange(0);
    owner_.SetState(hsConnecting);
    const int code = GetHeader();
    if (code >= 200 && code < 300)
        HTTP.ReceiveBody();
    else
        HTTP.SkipBody();
}

int TThreadHTTP::Get() {
    CheckStop();
    EnsureSink();
    const bool credentials = !UserName.isEmpty() && !Password.isEmpty();
    const auto request = [&] { return credentials ? HTTP.Get(UserName, Password) : HTTP.Get(); };
    try {
        return request();
    } catch (const ESocketError& e) {
        if (e.Code() != SocketCode::ResumeMismatch)
            throw;
    }
    // The partial reply does not continue the partial file at the offset asked for (or that
    // file is gone): the whole resource is fetched again instead of joining unrelated bytes.
    HTTP.SetRange(0);
    owner_.SetState(hsConnecting);
    CheckStop();
    return request();
}

void TThreadHTTP::Transfer() {
    if (factsError_)
        std::rethrow_exception(factsError_);
    if (!facts_.fileOwner.isEmpty()) {
        // Another item fetches and saves this file (another address of it): asked for again,
        // the file would be overwritten, and a page converted twice. Nothing is requested; the
        // item is done, its file being the owner's (packed with the owner's in archive mode).
        Sync([this] {
            QItem->Result = "Same file as " + facts_.fileOwner;
            QItem->LocalFile = QString();
            QItem->Task->Queue.SetState(QItem, facts_.page ? qsParsed : qsSaved);
            QItem->Task->Queue.WriteBack(QItem, false);
        });
        owner_.SetState(hsComplete);
        throw SilentAbort{};
    }
    facts_.folder = QFileInfo(facts_.localFile).absolutePath();
    const bool incomplete = TTKQItem::IsIncomplete(facts_.result);
    // A partial file is looked for unless none can be there: this run keeps one only for an
    // item it records as incomplete, so a folder it made holds none for any other item. A
    // folder that was there before may hold one from an earlier run, to be cleared.
    const CreatedFolders* made = owner_.Setup().createdFolders.get();
    if (incomplete || !made || !made->Contains(facts_.folder)) {
        const QFileInfo partial(PartialFileName(facts_.localFile));
        facts_.partialSize = partial.isFile() ? partial.size() : -1;
    }
    int redirects = 0;
    for (;;) {
        // A partial body must be completed whatever its date, so a broken-off update resumes
        // without the conditional date (a 304 would leave the old file with the new date).
        HTTP.SetIfModifiedSince(facts_.mark == qmUpdate && !incomplete ? facts_.lastModified : QByteArray());
        HTTP.SetRange(0);
        HTTP.SetResumeFile(QString());
        if (incomplete) {
            const qint64 offset = IncompleteCount(facts_.result) - 1;
            // Only a partial file that really holds the bytes to keep is continued.
            if (offset > 0 && facts_.partialSize >= offset) {
                HTTP.SetRange(offset);
                HTTP.SetResumeFile(PartialFileName(facts_.localFile));
            }
        }

        const bool fast = HTTP.FastProtocol();
        if (fast)
            GetHeader();
        else
            Head();
        ReadFields(HTTP.Headers());
        const int code = CodeOf(HttpCode);

        if (IsRedirect(code)) {
            if (fast)
                HTTP.SkipBody();
            // Without a location of its own the reply points nowhere (an empty link would resolve
            // to the item's folder): the item ends with the redirect's code and reason.
            if (HTTP.Headers().FieldValue("Location").isEmpty())
                break;
            const bool secure = HTTP.SecureAllowed();
            if (!secure && IsSecureURL(ResolveLink(HttpLocation, UrlDirectory(HTTP.URL())))) {
                // Most sites send their plain addresses on to https: the item tells why it ends,
                // instead of a box about an invalid address for each of them.
                QString message = SocketErrorMessage(SocketCode::SecureOff);
                owner_.SetStatus(message);
                owner_.SetState(hsError);
                throw ESocketError(SocketCode::SecureOff, message);
            }
            HttpLocation = ResolveHttpLink(HttpLocation, UrlDirectory(HTTP.URL()), secure);
            QByteArray normalized = HttpLocation;
            const bool valid = !normalized.isEmpty() && NormalizeHttpURL(normalized, secure);
            // A location the client rejects shows "Invalid URL" and ends the transfer here.
            HTTP.SetURL(HttpLocation);
            if (valid && redirects < owner_.Setup().maxRedirects) {
                ++redirects;
                continue;
            }
            break; // the item ends with the redirect's code and reason
        }

        if (code == 206) {
            // The new Last-Modified is recorded once the body is saved: recorded now, a transfer
            // that breaks off would make the next update believe the old file is current.
            Sync([this] {
                QItem->Result = HttpStatus;
                QItem->Task->Queue.WriteBack(QItem, false);
            });
            if (fast)
                ReceiveBody();
            else
                Get();
        } else if (code == 304) {
            Sync([this] {
                QItem->Result = HttpStatus;
                QItem->Task->Queue.SetState(QItem, qsUpdated);
                QItem->Task->Queue.WriteBack(QItem, false);
            });
            if (fast)
                HTTP.SkipBody();
            if (facts_.partialSize >= 0)
                QFile::remove(PartialFileName(facts_.localFile));
            throw SilentAbort{};
        } else if (code == 404) {
            Sync([this] {
                QItem->Result = HttpStatus;
                QItem->Task->Queue.WriteBack(QItem, false);
            });
            if (fast)
                HTTP.SkipBody();
        } else {
            HTTP.SetRange(0);
            bool ok = false;
            qint64 length = HttpContentLength.toLongLong(&ok);
            // The length of a coded body is not the size of the file it decodes to.
            const QByteArray coding = fast ? HTTP.Headers().FieldValue("Content-Encoding").trimmed() : QByteArray();
            if (!coding.isEmpty() && coding.toLower() != "identity")
                length = 0;
            announced_ = {ok ? length : 0, HttpStatus};
            if (!ok || length > kShownBeforeBody) {
                // Shown while the body arrives; not waited for, as the transfer's later calls to
                // the owner's thread come after it.
                Post([item = QItem, announced = announced_] { ShowAnnounced(item, announced); });
            } else {
                // A small body is there at once: shown with the outcome, one call instead of two.
                announcedPending_ = true;
            }
            if (!fast)
                Get();
            else if (code >= 200 && code < 300)
                ReceiveBody();
            else
                HTTP.SkipBody(); // not saved whatever it holds
        }
        ReadFields(HTTP.Headers());
        break;
    }
    if (HTTP.URL() != remembered_) {
        finalURL_ = HTTP.URL();
        HTTP.SetURL(remembered_);
    }
    SaveOutcome();
}

bool TThreadHTTP::MarkRedirectedPage(const QByteArray& finalURL) {
    const std::optional<QByteArray> body = sink_->ReadAll();
    if (!body)
        return false;
    // The address goes into an attribute: nothing in it may end the attribute or the tag.
    QByteArray address = finalURL;
    address.replace('"', "%22").replace('<', "%3C").replace('>', "%3E");
    return sink_->Replace("<BASE HREF=\"" + address + "\">\r\n" + *body);
}

void TThreadHTTP::ShowAnnounced(TTKQItem* item, const Announced& announced) {
    item->Size = announced.size;
    item->Result = announced.result;
    item->Task->Queue.WriteBack(item, false);
}

void TThreadHTTP::ReportCreateFailure(TssHTTP& owner, const QString& file) {
    owner.Messages().error(QStringLiteral("Error: Failed to create file: ") + file);
    if (owner.Setup().beep)
        owner.Setup().beep();
}

void TThreadHTTP::SaveOutcome() {
    const qint64 received = sink_ ? sink_->Size() : 0;
    bool stored = !sink_ || sink_->Finish();
    const int code = CodeOf(HttpCode);
    const bool success = HttpCode.startsWith('2');
    if (stored && sink_ && facts_.page && success && !finalURL_.isEmpty() &&
        UrlDirectory(finalURL_) != UrlDirectory(remembered_))
        stored = MarkRedirectedPage(finalURL_);
    // The file is put in place here, off the user-interface thread; the queue learns of it below.
    // A file replaced passes through the item's partial file name, which a kill may leave but
    // which the item's next transfer clears (the item is not recorded as saved until later).
    const bool saved =
        success && sink_ && stored && sink_->CommitTo(facts_.localFile, PartialFileName(facts_.localFile));
    if (!saved && sink_ && sink_->StoreFailed()) {
        // A body kept in memory ends as one that could not be stored while it arrived: the
        // transfer fails, and nothing of the body is kept.
        sink_->Reset();
        QString message = SocketErrorMessage(SocketCode::SinkFailed);
        owner_.SetStatus(message);
        owner_.SetState(hsError);
        throw ESocketError(SocketCode::SinkFailed, message);
    }
    // The result no longer tells of a partial body: a partial file left would never be used.
    if (facts_.partialSize >= 0)
        QFile::remove(PartialFileName(facts_.localFile));
    // Recorded on the owner's thread while this thread is already free for the next transfer;
    // the slot counts as done only once it is recorded.
    // The result is the outcome's own; of what the reply announced, only the size is left to show.
    const std::optional<qint64> announcedSize =
        announcedPending_ ? std::optional<qint64>(announced_.size) : std::nullopt;
    owner_.DeferOutcome([&owner = owner_, item = QItem, received, success, code, saved, status = HttpStatus,
                         lastModified = HttpLastModified, localFile = facts_.localFile, announcedSize] {
        TaskQueue& queue = item->Task->Queue;
        if (announcedSize)
            item->Size = *announcedSize;
        if (item->Size == 0)
            item->Size = received;
        item->Result = status;
        if (success) {
            if (saved) {
                item->LastModified = lastModified;
                queue.SetState(item, qsSaved);
            } else {
                ReportCreateFailure(owner, localFile);
            }
        } else if (code == 304) {
            // The GET of an update may be the first reply to honour the conditional date.
            queue.SetState(item, qsUpdated);
        } else {
            queue.SetState(item, qsError);
        }
        queue.WriteBack(item, false);
        TaskQueue::ReleaseDetails(item);
    });
}

void TThreadHTTP::FailurePath(const std::exception_ptr& error) {
    bool sinkFailed = false;
    QByteArray secureFailure; // why a secure server was refused: the item's result tells it
    try {
        std::rethrow_exception(error);
    } catch (const ESocketError& e) {
        sinkFailed = e.Code() == SocketCode::SinkFailed;
        if (IsSecureFailure(e.Code()))
            secureFailure = e.Message().toLatin1();
    } catch (...) {
    }
    const qint64 received = sink_ ? sink_->Size() : 0;
    bool stored = false;
    if (received > 0) {
        // The reply whose body broke off decides whether its bytes are worth keeping.
        ReadFields(HTTP.Headers());
        stored = sink_->Finish();
    }
    const QString partial = PartialFileName(facts_.localFile);
    // A partial body never replaces the item's file; it waits in the partial file for the next
    // attempt. That file only helps a later attempt, so it is replaced without a second name.
    // The file is put in place here, off the user-interface thread.
    // A decoded body is kept whole or not at all: its bytes are not the offsets a range asks for.
    const bool keepPartial = received > 0 && HttpCode.startsWith('2') && !HTTP.BodyDecoded();
    if (keepPartial && stored)
        QFile::remove(partial);
    const bool partialKept = keepPartial && stored && sink_->CommitTo(partial);
    Sync([&] {
        TTKQItem* item = QItem;
        TaskQueue& queue = item->Task->Queue;
        if (announcedPending_)
            ShowAnnounced(item, announced_);
        if (received > 0) {
            if (keepPartial && !partialKept)
                ReportCreateFailure(owner_, partial);
            item->Result = TTKQItem::IncompleteResult(received);
            queue.SetState(item, qsDownloading);
            queue.WriteBack(item, false);
        } else if (sinkFailed) {
            ReportCreateFailure(owner_, facts_.localFile);
        } else if (!secureFailure.isEmpty()) {
            item->Result = secureFailure;
            queue.WriteBack(item, false);
        }
        TaskQueue::ReleaseDetails(item);
    });
}

void TThreadHTTP::Finish() {
    if (sink_)
        sink_->Finish();
    HTTP.SetBodySink(nullptr);
    sink_.reset();
    if (!remembered_.isEmpty() && HTTP.URL() != remembered_) {
        try {
            HTTP.SetURL(remembered_);
        } catch (...) {
        }
    }
    // Busy first: whoever sees the finished mark may destroy the thread at once.
    Busy = false;
    HTTP.SetFinished(1);
    // The end of the transfer is news for whoever waits for TransferDone.
    emit owner_.changed();
}
