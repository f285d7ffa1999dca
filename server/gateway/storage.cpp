#include "gateway/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace revodivi::gateway {

namespace {

constexpr qint64 kMaxObjectBytes = 512LL * 1024 * 1024;

HttpResponse storageError(int status, const char* error, const char* message) {
    const QByteArray body = QByteArray(R"({"statusCode":")") + QByteArray::number(status) +
                            R"(","error":")" + error + R"(","message":")" + message + R"("})";
    return HttpResponse::json(status, body);
}

QByteArray contentType(const QString& path) {
    if (path.endsWith(QLatin1String(".json"))) {
        return "application/json";
    }
    if (path.endsWith(QLatin1String(".gz")) || path.endsWith(QLatin1String(".tgz"))) {
        return "application/gzip";
    }
    if (path.endsWith(QLatin1String(".sig")) || path.endsWith(QLatin1String(".txt"))) {
        return "text/plain; charset=utf-8";
    }
    return "application/octet-stream";
}

} // namespace

PublicStorage::PublicStorage(QString root)
    : m_root(root.isEmpty() ? QString() : QDir(root).canonicalPath()) {}

QString PublicStorage::resolve(const QByteArray& objectPath) const {
    if (m_root.isEmpty()) {
        return {};
    }
    const QString decoded = QUrl::fromPercentEncoding(objectPath);
    if (decoded.contains(QChar(u'\0')) || decoded.contains(QLatin1Char('\\'))) {
        return {};
    }
    const QStringList segments = decoded.split(QLatin1Char('/'));
    static const QRegularExpression kBucketName(QStringLiteral("^[a-z0-9][a-z0-9._-]{0,62}$"));
    if (segments.size() < 2 || !kBucketName.match(segments.front()).hasMatch()) {
        return {};
    }
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            return {};
        }
    }
    const QFileInfo file(m_root + QLatin1Char('/') + segments.join(QLatin1Char('/')));
    // A link inside the root may point outside it; the real location decides.
    const QString real = file.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(m_root + QLatin1Char('/')) ||
        !QFileInfo(real).isFile()) {
        return {};
    }
    return real;
}

HttpResponse PublicStorage::serve(const HttpRequest& request, const QByteArray& objectPath) const {
    if (request.method != "GET" && request.method != "HEAD") {
        return storageError(405, "method_not_allowed", "Method not allowed");
    }
    const QString path = resolve(objectPath);
    if (path.isEmpty()) {
        return storageError(404, "not_found", "Object not found");
    }
    QFile file(path);
    if (file.size() > kMaxObjectBytes || !file.open(QIODevice::ReadOnly)) {
        return storageError(404, "not_found", "Object not found");
    }
    HttpResponse response;
    response.status = 200;
    response.headers.emplace_back("Content-Type", contentType(path));
    response.headers.emplace_back("Cache-Control", "no-cache");
    if (request.method == "HEAD") {
        response.contentLength = file.size();
    } else {
        response.body = file.readAll();
    }
    return response;
}

} // namespace revodivi::gateway
