#include "gateway/request_auth.h"

#include "gateway/error_mapping.h"

namespace revodivi::gateway {

bool equalSecrets(const std::string& a, const std::string& b) {
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i % (b.empty() ? 1 : b.size())]);
    }
    return difference == 0 && !b.empty();
}

std::optional<HttpResponse> checkAnonKey(const HttpRequest& request, const std::string& anonKey) {
    auto apiKey = request.header("apikey");
    if (!apiKey) {
        apiKey = request.queryValue("apikey");
    }
    if (!apiKey) {
        return HttpResponse::json(401,
                                  errorBody("", "No API key found in request", std::nullopt,
                                            "No `apikey` request header or url param was found."));
    }
    if (!equalSecrets(apiKey->toStdString(), anonKey)) {
        return HttpResponse::json(
            401, errorBody("", "Invalid API key", std::nullopt, "Double check your API key."));
    }
    if (const auto authorization = request.header("authorization")) {
        const QByteArray prefix = "Bearer ";
        if (!authorization->startsWith(prefix) ||
            !equalSecrets(authorization->mid(prefix.size()).trimmed().toStdString(), anonKey)) {
            return HttpResponse::json(401, errorBody("PGRST301", "JWSError JWSInvalidSignature"));
        }
    }
    return std::nullopt;
}

} // namespace revodivi::gateway
