#include "ui/boxtext.hpp"

#include "ui/qtstrings.hpp"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace pellacot {

QString boxtext(const std::string& bytes) {
    const QString text = qs(bytes);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            out += c;
            continue;
        }
        out += QLatin1Char('\n');
        // The other character of a CR LF or LF CR pair belongs to the same line end.
        if (i + 1 < text.size() && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n')) &&
            text[i + 1] != c)
            ++i;
    }
    return out;
}

int unbrokenwidth(const QString& text, const QFontMetrics& metrics) {
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("http://")) || line.contains(QLatin1String("https://")))
            width = std::max(width, metrics.horizontalAdvance(line));
    }
    // A few pixels for the rounding of the text layout.
    return width == 0 ? 0 : width + 4;
}

}  // namespace pellacot
