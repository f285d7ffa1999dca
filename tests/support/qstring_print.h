#pragma once

#include <QString>

#include <ostream>

// Readable failure messages: GoogleTest finds this through QString's
// (global) namespace.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
