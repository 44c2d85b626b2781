#pragma once
// Texts cross between the core (byte strings in the system's 8-bit encoding,
// UTF-8 here) and Qt (QString) only through these two.

#include <QString>
#include <string>

namespace pellacot {

inline QString qs(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string ss(const QString& s) { return s.toLocal8Bit().toStdString(); }

}  // namespace pellacot
