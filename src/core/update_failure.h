#pragma once
// Why an update check or download failed, in the user's words: one Arabic sentence per kind of
// failure, ahead of the service's English detail.

#include <exception>
#include <string>
#include <string_view>

namespace zerbavo::app_update {

enum class FailureKind {
    other,  // no sentence of its own: the Arabic line of the message site says it
    no_network,
    server_not_found,
    certificate_refused,
    timed_out,
    file_refused,
    digest_mismatch,
};

// The kind of a failed transfer, from libcurl's result code (CURLcode).
FailureKind transfer_failure_kind(int curl_code);

// The Arabic sentence for a kind; empty for `other`.
std::string failure_sentence(FailureKind kind);

// What the user reads under the message site's own Arabic line: the sentence for the failure's
// kind (an UpdateError's, `other` for any other exception), then its English detail.
std::string failure_explanation(const std::exception& failure);

}  // namespace zerbavo::app_update
