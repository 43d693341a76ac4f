/*
 * Downloads one URL into a file on a worker thread with libcurl. Start spawns the thread; Execute
 * opens a temporary file beside the target, configures the easy handle, drives it through a multi
 * handle and sorts the outcome into a DownloadResult. Header lines and body chunks come through
 * the Curl callbacks into OnHeaderLine and OnBody. These share begun_, announced_, bytes_,
 * tooLarge_, unasked_, writeErrno_ and lastActivity_ with the run loop and Execute on that same
 * thread. The temporary file replaces the target only after every check passes.
 */
#include "TDownLoader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/SafeFile.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace viewer {

// Holds libcurl's C callbacks and the transfer loop; the user-data pointer is always the
// TDownLoader.
struct TDownLoader::Curl {
    // Header always reports the whole line as taken, so libcurl never stops on a header.
    static size_t Header(char* data, size_t size, size_t count, void* self) {
        static_cast<TDownLoader*>(self)->OnHeaderLine(std::string_view(data, size * count));
        return size * count;
    }
    // Returning 0, fewer bytes than were offered, makes libcurl end with a write error. This is
    // how a stop, the size limit, an unasked encoding and a disk error cut the transfer.
    static size_t Body(char* data, size_t size, size_t count, void* self) {
        return static_cast<TDownLoader*>(self)->OnBody(data, size * count) ? size * count : 0;
    }

    // The transfer of self's URL into self, with its limits; `errorBuffer` gets the client's
    // own text of a failure.
    static void Configure(TDownLoader& self, CURL* curl, char* errorBuffer) {
        const DownloadSettings& settings = self.settings_;
        curl_easy_setopt(curl, CURLOPT_URL, self.URL.c_str());
        // Only http and https are allowed, for the first URL and for redirect targets alike.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        // An error status ends the transfer before its body could be mistaken for the file.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        // The transfer runs on a worker thread, so libcurl is told not to use signals for its
        // timeouts.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
        // The low-speed cut applies only with a positive byte rate.
        if (settings.lowSpeedBytes > 0) {
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedBytes);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.lowSpeedWindow.count()));
        }
        // The receive buffer is 256 KiB, so body chunks arrive at up to that size.
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);
        // An empty caFile leaves libcurl's own CA bundle in use.
        if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &self);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &self);
    }

    // Done means libcurl finished and `rc` holds its result; Broken means the multi interface
    // itself failed.
    enum class End { Done, Stopped, Stalled, Broken };
    // Drives the transfer in short waits, so a stop request or a silent server is noticed
    // within a tenth of a second whatever the server does.
    static End Run(TDownLoader& self, CURL* easy, CURLcode& rc) {
        CURLM* multi = curl_multi_init();
        if (!multi) return End::Broken;
        curl_multi_add_handle(multi, easy);
        // The stall clock starts with the run, not from whatever the field held before.
        self.lastActivity_ = std::chrono::steady_clock::now();
        End end = End::Broken;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            if (!running) {
                int left = 0;
                // The easy handle's result comes from its DONE message; without one, `rc` keeps
                // the value passed in.
                while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                    if (msg->msg == CURLMSG_DONE) rc = msg->data.result;
                end = End::Done;
                break;
            }
            if (self.StopRequested()) {
                end = End::Stopped;
                break;
            }
            // A stall is the absence of any header line or body chunk for stallTimeout, even while
            // the connection stays open.
            if (std::chrono::steady_clock::now() - self.lastActivity_ >= self.settings_.stallTimeout) {
                end = End::Stalled;
                break;
            }
            // The loop waits at most 100 ms for socket activity before it checks the stop and the
            // stall again.
            if (curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) break;
        }
        // The easy handle is detached before cleanup, so Execute can still query its response
        // code.
        curl_multi_remove_handle(multi, easy);
        curl_multi_cleanup(multi);
        return end;
    }
};

namespace {

// curl_global_init runs once per process, on the first Start.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header lines arrive with their line ending, so CR and LF are stripped from the back only.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

size_t RemoveStalePartials(const fs::path& folder) {
    std::vector<fs::path> partials;
    std::error_code ec;
    // An empty folder means the current one, and an iteration error ends the scan quietly. Paths
    // are gathered first and removed afterwards, never during iteration.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only regular files that are not symlinks are taken.
        if (platform::IsTemporaryName(name, platform::kPartialDownloadMark) && it->is_regular_file(ec) &&
            !it->is_symlink(ec))
            partials.push_back(it->path());
    }
    size_t removed = 0;
    for (const auto& p : partials) {
        // The file is unlinked while its descriptor is held, and closed after.
        const int lock = platform::OpenUnowned(p);
        if (lock < 0) continue;  // a running download's
        if (::unlink(p.c_str()) == 0) ++removed;
        ::close(lock);
    }
    return removed;
}

TDownLoader::TDownLoader(std::string url, fs::path destFile, std::string name, DownloadSettings settings)
    : URL(std::move(url)), DestFile(std::move(destFile)), Name(std::move(name)), settings_(std::move(settings)) {}

// Abort comes first and the join second, so the worker never outlives the members it uses.
TDownLoader::~TDownLoader() {
    Abort();
    if (worker_.joinable()) worker_.join();
}

void TDownLoader::Start(ProgressHandler onProgress, DoneHandler onDone) {
    InitCurlOnce();
    // onProgress_ is set before the thread starts; onDone runs on the worker thread.
    onProgress_ = std::move(onProgress);
    worker_ = std::thread([this, onDone = std::move(onDone)] {
        const DownloadResult result = Execute();
        if (onDone) onDone(result);
    });
}

void TDownLoader::DownLoaderWorkBegin(int64_t total) {
    // The interval between counts runs from the begin; the clock's own zero is the machine's
    // start, which would let the first chunk through once the machine has run that long.
    lastReport_ = std::chrono::steady_clock::now();
    if (onProgress_) onProgress_(kProgressBegin, total);
}

void TDownLoader::DownLoaderWork(int64_t count, bool final) {
    const auto now = std::chrono::steady_clock::now();
    // An unchanged count is never reported, not even as the final one.
    if (count == reported_) return;
    // Counts are throttled to one per progressInterval; the final count bypasses the throttle.
    if (!final && now - lastReport_ < settings_.progressInterval) return;
    reported_ = count;
    lastReport_ = now;
    if (onProgress_) onProgress_(kProgressBytes, count);
}

// Header lines of every response arrive here, redirects included; only the response whose body
// is kept (a 2xx) begins the transfer.
void TDownLoader::OnHeaderLine(std::string_view line) {
    // Any header line counts as activity for the stall check.
    lastActivity_ = std::chrono::steady_clock::now();
    // A status line resets the per-response fields, so the headers of a redirect never carry over
    // to the response that follows. "HTTP/1.1 302 Found" yields 302.
    if (line.starts_with("HTTP/")) {
        responseStatus_ = 0;
        responseLength_ = -1;
        responseChunked_ = false;
        responseEncoding_.clear();
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view code = line.substr(space + 1, 3);
            std::from_chars(code.data(), code.data() + code.size(), responseStatus_);
        }
        return;
    }
    const std::string_view content = Trim(line);
    // The empty line closes one response's headers.
    if (content.empty()) {
        // Only the first 2xx response begins the transfer.
        if (responseStatus_ >= 200 && responseStatus_ < 300 && !begun_) {
            begun_ = true;
            // A chunked body counts as unknown length, -1, even when a Content-Length was sent.
            announced_ = responseChunked_ ? -1 : responseLength_;
            // An announced length over maxBytes marks the file too large before any body arrives,
            // so OnBody refuses the first chunk.
            if (settings_.maxBytes >= 0 && announced_ > settings_.maxBytes) tooLarge_ = true;
            // No encoding is asked for, so an encoded body is not the file (a compressed
            // update.lasx or archive would be taken for a damaged one).
            unasked_ = responseEncoding_;
            DownLoaderWorkBegin(announced_);
        }
        return;
    }
    const size_t colon = content.find(':');
    if (colon == std::string_view::npos) return;
    const std::string name(content.substr(0, colon));
    const std::string_view value = Trim(content.substr(colon + 1));
    if (platform::EqualsNoCase(name, "Content-Length")) {
        int64_t length = -1;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        // Only a whole, non-negative number is taken: "12abc" gives -1.
        responseLength_ = ec == std::errc() && end == value.data() + value.size() && length >= 0 ? length : -1;
    } else if (platform::EqualsNoCase(name, "Transfer-Encoding")) {
        // Any Transfer-Encoding header counts as chunked.
        responseChunked_ = true;
    } else if (platform::EqualsNoCase(name, "Content-Encoding") && !platform::EqualsNoCase(value, "identity")) {
        responseEncoding_ = value;
    }
}

// Refusing a chunk ends the transfer with a write error, which Execute then explains from the
// flags set here.
bool TDownLoader::OnBody(const char* data, size_t size) {
    if (StopRequested() || !unasked_.empty()) return false;
    // A negative maxBytes means no limit. With a limit of 1000, 900 bytes held and a chunk of 200,
    // the chunk is refused.
    if (settings_.maxBytes >= 0 && (tooLarge_ || bytes_ + static_cast<int64_t>(size) > settings_.maxBytes)) {
        tooLarge_ = true;  // refused before it fills the disk
        return false;
    }
    // A non-zero return from Write is an errno value and is kept for the message.
    if (const int err = file_.Write(data, size)) {
        writeErrno_ = err;
        return false;
    }
    lastActivity_ = std::chrono::steady_clock::now();
    bytes_ += static_cast<int64_t>(size);
    DownLoaderWork(bytes_, false);
    return true;
}

namespace {

// What a transfer the client ended with an error ran into; `answered`: a response had begun.
DownloadFailure TransferFailure(CURLcode rc, bool answered) {
    // A timeout after the server had answered counts as a cut transfer; before any answer, as no
    // connection.
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return DownloadFailure::NoConnection;
        case CURLE_OPERATION_TIMEDOUT:
            return answered ? DownloadFailure::Cut : DownloadFailure::NoConnection;
        case CURLE_PEER_FAILED_VERIFICATION:
            return DownloadFailure::Untrusted;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return DownloadFailure::Cut;
        default:
            return DownloadFailure::Client;
    }
}

}  // namespace

DownloadResult TDownLoader::Execute() {
    DownloadResult r;
    r.name = Name;
    r.url = URL;
    r.destFile = DestFile;

    std::error_code ec;
    if (DestFile.has_parent_path()) {
        fs::create_directories(DestFile.parent_path(), ec);
        if (ec) {
            r.error = "Cannot create folder \"" + DestFile.parent_path().string() + "\". " + ec.message();
            r.failure = DownloadFailure::LocalFile;
            return r;
        }
    }
    // The body goes to a file of its own beside the target, which takes the target's place
    // only when the transfer succeeded.
    if (const int err = file_.Open(DestFile, "." + DestFile.filename().string() + std::string(platform::kPartialDownloadMark), true)) {
        r.error = "Cannot create a file beside \"" + DestFile.string() + "\". " + std::strerror(err);
        r.failure = DownloadFailure::LocalFile;
        return r;
    }
    // The temporary path serves the error message and the check callback.
    const fs::path tmp = DestFile.parent_path() / file_.TemporaryName();
    // It gets the mode the target has (or the usual mode of a new file), since it will take
    // the target's place.
    struct stat old;
    // When the target does not exist, or stat fails, the file keeps the mode it was created with.
    if (::stat(DestFile.c_str(), &old) == 0) (void)::fchmod(file_.fd(), old.st_mode & 07777);

    // The buffer is zeroed so it reads as empty when libcurl writes no text into it.
    char curlError[CURL_ERROR_SIZE] = {};
    CURL* curl = curl_easy_init();
    CURLcode rc = CURLE_FAILED_INIT;
    Curl::End end = Curl::End::Broken;
    if (curl) {
        Curl::Configure(*this, curl, curlError);
        end = Curl::Run(*this, curl, rc);
        // httpStatus is the code of the last response, 0 when none came.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.httpStatus);
        curl_easy_cleanup(curl);
    }
    // The final report carries the last count past the throttle, and only after a begin, so bytes
    // are never reported without one.
    if (begun_) DownLoaderWork(bytes_, true);

    r.bytes = bytes_;
    r.announced = announced_;
    // A stop seen between polls, or one that made OnBody refuse a chunk (a write error), counts as
    // aborted.
    r.aborted = end == Curl::End::Stopped || (abort_.load() && rc == CURLE_WRITE_ERROR);
    using F = DownloadFailure;
    const auto fail = [&r](F failure, std::string error) {
        r.failure = failure;
        r.error = std::move(error);
    };
    // The first matching case wins. The encoding, size and disk cases precede the libcurl result
    // because their refusals surface as write errors.
    if (r.aborted) fail(F::Stopped, "The download was stopped");
    else if (end == Curl::End::Stalled)
        fail(F::Stalled, "The server sent nothing for " + std::to_string(settings_.stallTimeout.count()) + " ms");
    else if (end == Curl::End::Broken) fail(F::Client, "The HTTP client failed");
    else if (!unasked_.empty())
        fail(F::Rejected, "The server sent the file encoded as \"" + unasked_ + "\", which was not asked for");
    else if (tooLarge_)
        fail(F::TooLarge, "The file is larger than the " + std::to_string(settings_.maxBytes) + " bytes allowed for it");
    else if (writeErrno_) fail(F::LocalFile, "Cannot write file \"" + tmp.string() + "\". " + std::strerror(writeErrno_));
    else if (rc == CURLE_HTTP_RETURNED_ERROR || (rc == CURLE_OK && (r.httpStatus < 200 || r.httpStatus > 299)))
        fail(F::HttpStatus, "The server answered with HTTP status " + std::to_string(r.httpStatus));
    else if (rc != CURLE_OK) {
        // The server counts as having answered when a status or any body byte came.
        const F failure = TransferFailure(rc, r.httpStatus != 0 || bytes_ > 0);
        // libcurl's own buffer text is preferred, with its generic text for the code as the
        // fallback.
        std::string why = *curlError ? curlError : curl_easy_strerror(rc);
        // The client's words name the certificate's fault but not whose certificate it is.
        if (failure == F::Untrusted) why = "The update server's certificate is not trusted (" + why + ")";
        fail(failure, std::move(why));
    }
    else if (announced_ >= 0 && bytes_ != announced_)
        fail(F::Cut, "The server sent " + std::to_string(bytes_) + " of " + std::to_string(announced_) + " bytes");
    else if (const std::string wrong = settings_.check ? settings_.check(tmp) : std::string(); !wrong.empty())
        fail(F::Rejected, wrong);
    else if (const int err = file_.Commit(platform::Flush::Full))
        fail(F::LocalFile, "Cannot replace file \"" + DestFile.string() + "\". " + std::strerror(err));
    else r.ok = true;

    // Discard runs for every outcome once the file was opened, success included.
    file_.Discard();
    return r;
}

}  // namespace viewer
