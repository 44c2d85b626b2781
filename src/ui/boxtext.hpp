#pragma once
// How a message box shows its text: as its bytes say. Every line end (CR LF,
// LF CR, a lone CR or LF) is one line break, and a line that holds a web
// address is not wrapped, so the address is never split at a "/".

#include <QString>
#include <string>

class QFontMetrics;

namespace pellacot {

QString boxtext(const std::string& bytes);
// The width the box's text needs so that no line holding a web address
// wraps; 0 when there is no such line.
int unbrokenwidth(const QString& text, const QFontMetrics& metrics);

}  // namespace pellacot
