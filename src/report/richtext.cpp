#include "report/richtext.h"

#include <QSet>
#include <cctype>
#include <vector>

#include "kit/dataset.h"

namespace report {

QString rtfPlainText(const QByteArray& rtf) {
    if (!rtf.startsWith("{\\rtf")) return kit::fromTable(std::string_view(rtf.constData(), rtf.size()));
    // Destinations whose text is not part of the document.
    static const QSet<QByteArray> skipped = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer", "headerl",
        "headerr", "footerl", "footerr", "listtable", "listoverridetable", "generator", "rsidtbl",
        "themedata", "colorschememapping", "datastore", "latentstyles", "xmlnstbl", "filetbl", "revtbl",
        "fldinst", "nonshppict", "bkmkstart", "bkmkend", "operator", "author", "title", "company"};
    QString out;
    std::vector<bool> skip{false};
    int ucSkip = 1;     // characters standing for each \uN
    int pendingSkip = 0;
    const qsizetype n = rtf.size();
    auto put = [&](const QString& s) {
        if (skip.back()) return;
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        out += s;
    };
    for (qsizetype i = 0; i < n;) {
        const char c = rtf[i];
        if (c == '{') {
            skip.push_back(skip.back());
            ++i;
        } else if (c == '}') {
            if (skip.size() > 1) skip.pop_back();
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n) break;
            const char d = rtf[i];
            if (d == '\\' || d == '{' || d == '}') {
                put(QString(QLatin1Char(d)));
                ++i;
            } else if (d == '\'') {
                bool ok = false;
                const int byte = rtf.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    const char b = static_cast<char>(byte);
                    put(kit::fromTable(std::string_view(&b, 1)));
                }
                i += 3;
            } else if (d == '*') {
                skip.back() = true;
                ++i;
            } else if (d == '~') {
                put(QString(QChar(0xA0)));
                ++i;
            } else if (d == '_') {
                put(QStringLiteral("-"));
                ++i;
            } else if (d == '\r' || d == '\n') {
                put(QStringLiteral("\n"));
                ++i;
            } else if (std::isalpha(static_cast<unsigned char>(d))) {
                const qsizetype start = i;
                while (i < n && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
                const QByteArray word = rtf.mid(start, i - start);
                const qsizetype numStart = i;
                if (i < n && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
                    ++i;
                    while (i < n && std::isdigit(static_cast<unsigned char>(rtf[i]))) ++i;
                }
                const bool hasNum = i > numStart;
                const int num = hasNum ? rtf.mid(numStart, i - numStart).toInt() : 0;
                if (i < n && rtf[i] == ' ') ++i;
                if (skipped.contains(word)) {
                    skip.back() = true;
                } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
                    put(QStringLiteral("\n"));
                } else if (word == "tab") {
                    put(QStringLiteral("\t"));
                } else if (word == "uc" && hasNum) {
                    ucSkip = num;
                } else if (word == "u" && hasNum) {
                    put(QString(QChar(static_cast<char16_t>(num < 0 ? num + 65536 : num))));
                    if (!skip.back()) pendingSkip = ucSkip;
                }
            } else {
                ++i;  // another control symbol: nothing to show
            }
        } else {
            if (c != '\r' && c != '\n') put(kit::fromTable(std::string_view(&c, 1)));
            ++i;
        }
    }
    while (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    return out;
}

}  // namespace report
