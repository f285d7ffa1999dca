#pragma once

#include "gateway/http_message.h"

#include <QString>

namespace revodivi::gateway {

// GET and HEAD /storage/v1/object/public/<bucket>/<path>: files under
// <root>/<bucket>/<path>. Paths that would leave the root are refused.
class PublicStorage {
public:
    explicit PublicStorage(QString root);

    [[nodiscard]] HttpResponse serve(const HttpRequest& request,
                                     const QByteArray& objectPath) const;
    // The file a public object path names, or an empty text when the path is
    // not acceptable.
    [[nodiscard]] QString resolve(const QByteArray& objectPath) const;

private:
    QString m_root;
};

} // namespace revodivi::gateway
