// GBK conversion through the C library's iconv (Windows: code page 936).
#include "common/gbk.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace lanvira {
namespace {

#ifndef _WIN32
// Converts `in` between two iconv encodings in one pass. Each character iconv cannot convert
// becomes '?' instead of stopping the conversion; an empty array is returned when iconv cannot
// open the pair.
QByteArray convert(const char *to, const char *from, const QByteArray &in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Four times the input plus 16 bytes is more than a character grows to between UTF-8 and GBK,
    // so the buffer is never enlarged inside the loop.
    QByteArray out(in.size() * 4 + 16, '\0');
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    char *outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        // iconv advances both pointers and both counters itself; on an error they stop just before
        // the offending input.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            // EILSEQ is an invalid or unconvertible sequence and EINVAL an incomplete one at the
            // end of the input. Any other error ends the conversion, keeping what was written so
            // far.
            if (errno == EILSEQ || errno == EINVAL) {
                // Unrepresentable character: write '?' and skip one UTF-8 sequence
                // (or one byte of GBK input).
                if (outLeft == 0)
                    break;
                *outPtr++ = '?';
                --outLeft;
                int skip = 1;
                const unsigned char c = static_cast<unsigned char>(*inPtr);
                // For UTF-8 input the lead byte gives the sequence length: lead byte 0xE4 skips 3
                // bytes and 0xC3 skips 2. GBK input skips a single byte.
                if (qstrcmp(from, "UTF-8") == 0) {
                    if (c >= 0xF0)
                        skip = 4;
                    else if (c >= 0xE0)
                        skip = 3;
                    else if (c >= 0xC0)
                        skip = 2;
                }
                // The clamp stops a truncated sequence at the end from moving the pointer past the
                // input.
                skip = qMin<int>(skip, static_cast<int>(inLeft));
                inPtr += skip;
                inLeft -= static_cast<size_t>(skip);
                continue;
            }
            break;
        }
    }
    iconv_close(cd);
    // Keeps only the bytes actually written and drops the unused tail of the buffer.
    out.truncate(static_cast<int>(outPtr - out.data()));
    return out;
}
#endif

} // namespace

// On Windows the first call only measures the output and the second fills it. Elsewhere the text
// goes through UTF-8 and iconv, so an unconvertible character comes back as '?'.
QByteArray toGbk(const QString &text)
{
#ifdef _WIN32
    const std::wstring w = text.toStdWString();
    const int n = WideCharToMultiByte(936, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
    QByteArray out(n, '\0');
    WideCharToMultiByte(936, 0, w.c_str(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
#else
    return convert("GBK", "UTF-8", text.toUtf8());
#endif
}

QString fromGbk(const QByteArray &bytes)
{
#ifdef _WIN32
    const int n = MultiByteToWideChar(936, 0, bytes.constData(), bytes.size(), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(936, 0, bytes.constData(), bytes.size(), w.data(), n);
    return QString::fromStdWString(w);
#else
    return QString::fromUtf8(convert("UTF-8", "GBK", bytes));
#endif
}

// Counts GBK bytes: "中a" gives 3, one column for the ASCII letter and two for the two-byte
// character.
int gbkWidth(const QString &text)
{
    return static_cast<int>(toGbk(text).size());
}

QByteArray toGbkTruncated(const QString &text, int maxBytes)
{
    QByteArray out;
    if (maxBytes <= 0)
        return out;
    // Convert character by character so a two-byte character is never cut in half.
    for (int i = 0; i < text.size();) {
        // A surrogate pair is converted as one character; a lone high surrogate at the end is
        // converted alone.
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray ch = toGbk(text.mid(i, len));
        // Stops at the first character that does not fit, even if a later, narrower one would:
        // "ab中c" with maxBytes 3 gives "ab".
        if (out.size() + ch.size() > maxBytes)
            break;
        out += ch;
        i += len;
    }
    return out;
}

QString gbkPadRight(const QString &text, int width)
{
    const int used = gbkWidth(text);
    // Padding "中a" to width 5 gives used = 3, so two spaces are added.
    return used >= width ? text : text + QString(width - used, QLatin1Char(' '));
}

QString shortNameOf(const QString &name)
{
    // First area-position code of each initial's range in GB2312 level 1 (ordered by
    // reading); I, U and V begin no reading. A code from 5590 up is no level-1 character.
    struct Range {
        int first;
        char letter;
    };
    static constexpr Range kRanges[] = {
        {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'},
        {2594, 'H'}, {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3723, 'O'},
        {3730, 'P'}, {3858, 'Q'}, {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'},
        {4925, 'Y'}, {5249, 'Z'},
    };
    constexpr int kLastLevel1 = 5589;

    QString out;
    for (int i = 0; i < name.size();) {
        const int len = (name.at(i).isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const QString ch = name.mid(i, len);
        i += len;
        // Tests the character just consumed, hence i - 1 after the advance.
        if (len == 1 && name.at(i - 1).unicode() < 0x80) {
            out += ch; // letters, digits and ASCII signs stay as typed
            continue;
        }
        const QByteArray bytes = toGbk(ch);
        // A result that is not exactly two bytes gets no letter. This covers a '?' written for an
        // unconvertible character and an empty result.
        if (bytes.size() != 2)
            continue;
        const int hi = static_cast<unsigned char>(bytes.at(0));
        const int lo = static_cast<unsigned char>(bytes.at(1));
        if (hi < 0xA1 || lo < 0xA1)
            continue; // a GBK character outside GB2312
        // Row and column are each counted from 0xA1 as 1. Bytes 0xB0 0xA1 give (176-160)*100 +
        // (161-160) = 1601, the first 'A' code.
        const int code = (hi - 160) * 100 + (lo - 160);
        if (code < kRanges[0].first || code > kLastLevel1)
            continue;
        char letter = kRanges[0].letter;
        // kRanges is in ascending order, so the last range whose first code is not above `code`
        // wins. For example, 1700 passes 1601 and 1637 but not 1833, giving 'B'.
        for (const Range &r : kRanges) {
            if (code >= r.first)
                letter = r.letter;
        }
        out += QLatin1Char(letter);
    }
    return out;
}

} // namespace lanvira
