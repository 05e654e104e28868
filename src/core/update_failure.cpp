#include "core/update_failure.h"

#include "core/app_update.h"

namespace zerbavo::app_update {

FailureKind transfer_failure_kind(int curl_code) {
    // libcurl's codes are fixed numbers of its ABI; named here so that this module needs no
    // header of it.
    switch (curl_code) {
        case 5:   // CURLE_COULDNT_RESOLVE_PROXY
        case 7:   // CURLE_COULDNT_CONNECT
        case 52:  // CURLE_GOT_NOTHING
        case 55:  // CURLE_SEND_ERROR
        case 56:  // CURLE_RECV_ERROR
            return FailureKind::no_network;
        case 6:  // CURLE_COULDNT_RESOLVE_HOST
            return FailureKind::server_not_found;
        case 35:  // CURLE_SSL_CONNECT_ERROR
        case 58:  // CURLE_SSL_CERTPROBLEM
        case 60:  // CURLE_PEER_FAILED_VERIFICATION
        case 77:  // CURLE_SSL_CACERT_BADFILE
        case 83:  // CURLE_SSL_ISSUER_ERROR
        case 90:  // CURLE_SSL_PINNEDPUBKEYNOTMATCH
        case 91:  // CURLE_SSL_INVALIDCERTSTATUS
            return FailureKind::certificate_refused;
        case 28:  // CURLE_OPERATION_TIMEDOUT
            return FailureKind::timed_out;
        case 22:  // CURLE_HTTP_RETURNED_ERROR: the server answered with an error status
            return FailureKind::file_refused;
        default:
            return FailureKind::other;
    }
}

// Without ":" "(" "-" or "%", which a screen reader reads out as words.
std::string failure_sentence(FailureKind kind) {
    switch (kind) {
        case FailureKind::no_network:
            return "تعذر الاتصال بخادم التحديث، تأكد من اتصال الجهاز بالإنترنت.";
        case FailureKind::server_not_found:
            return "لم يعثر على خادم التحديث، تأكد من اتصال الجهاز بالإنترنت.";
        case FailureKind::certificate_refused:
            return "رفضت شهادة الأمان التي قدمها خادم التحديث، فلم يتم الاتصال به.";
        case FailureKind::timed_out:
            return "انتهت مهلة الاتصال بخادم التحديث قبل أن يكتمل الطلب.";
        case FailureKind::file_refused:
            return "رفض خادم التحديث طلب الملف.";
        case FailureKind::digest_mismatch:
            return "الملف الذي نزل لا يطابق التحديث المنشور، فحذف ولن يثبت.";
        case FailureKind::other:
            break;
    }
    return {};
}

std::string failure_explanation(const std::exception& failure) {
    const auto* update = dynamic_cast<const UpdateError*>(&failure);
    const std::string sentence = failure_sentence(update ? update->kind() : FailureKind::other);
    return sentence.empty() ? failure.what() : sentence + "\n" + failure.what();
}

}  // namespace zerbavo::app_update
