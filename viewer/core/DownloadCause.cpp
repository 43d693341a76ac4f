/*
 * Turns a finished download's result into the few words the update panel's status line shows. Each
 * failure kind has a fixed phrase, except Client and the None case of a failed download, which
 * pass the error through as given.
 */
#include "DownloadCause.h"

namespace viewer {

std::string DownloadCause(const DownloadResult& r) {
    switch (r.failure) {
        // A download with no failure kind gives an empty cause when it succeeded and its own error
        // text when it did not.
        case DownloadFailure::None: return r.ok ? std::string() : r.error;
        case DownloadFailure::LocalFile: return "the file could not be saved";
        case DownloadFailure::NoConnection: return "no connection to the update server";
        case DownloadFailure::Untrusted: return "the update server's certificate is not trusted";
        case DownloadFailure::HttpStatus: return "the server answered " + std::to_string(r.httpStatus);
        case DownloadFailure::Stalled: return "the server stopped sending";
        case DownloadFailure::Cut:
            // The share of the announced size that arrived, rounded down: 300 of 1200 bytes gives
            // 25%. Without a positive announced size there is nothing to divide by, so no figure
            // is given.
            if (r.announced > 0)
                return "the transfer broke off at " + std::to_string(r.bytes * 100 / r.announced) + "%";
            return "the transfer broke off";
        case DownloadFailure::TooLarge: return "the file is larger than allowed";
        case DownloadFailure::Rejected: return "the server sent something else";
        case DownloadFailure::Stopped: return "the download was stopped";
        case DownloadFailure::Client: return r.error;
    }
    // A failure value outside the listed kinds falls back to the error text.
    return r.error;
}

}  // namespace viewer
