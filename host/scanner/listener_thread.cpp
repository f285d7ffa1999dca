#include "host/scanner/listener_thread.h"

#include <pthread.h>

#include <string>
#include <system_error>

namespace revodivi::host {

void nameCurrentThread(std::string_view name) {
#if defined(__APPLE__)
    const std::string named(name.substr(0, 63));
    (void)pthread_setname_np(named.c_str());
#else
    // The kernel keeps 16 bytes with the terminating zero; a longer name is refused.
    const std::string named(name.substr(0, 15));
    (void)pthread_setname_np(pthread_self(), named.c_str());
#endif
}

std::expected<std::thread, QString> launchListenerThread(std::function<void()> body) {
    try {
        return std::thread([body = std::move(body)] {
            nameCurrentThread(kListenerThreadName);
            body();
        });
    } catch (const std::system_error& error) {
        return std::unexpected(
            QStringLiteral("The scanner listener thread could not be started: %1")
                .arg(QString::fromLocal8Bit(error.what())));
    }
}

} // namespace revodivi::host
