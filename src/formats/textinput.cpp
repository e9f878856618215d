#include "formats/textinput.h"

#include <charconv>
#include <cmath>

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a valid UTF-8 sequence at text[at], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Where the decimal number at the start of text ends, or 0 when there is none there.
std::size_t DecimalEnd(std::string_view text, std::size_t* exponentDigits)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    *exponentDigits = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t start = e;
        while (e < text.size() && IsDigit(text[e]))
            ++e;
        if (e == start)
            return 0;
        *exponentDigits = e - start;
        i = e;
    }
    return i;
}
}

std::optional<ParseFault> CheckText(std::string_view bytes, std::size_t limit)
{
    if (bytes.size() > limit)
        return ParseFault{FaultKind::TooLarge, 0, {}};
    int line = 1;
    for (std::size_t at = 0; at < bytes.size();) {
        const char c = bytes[at];
        if (c == '\n')
            ++line;
        const auto u = static_cast<unsigned char>(c);
        // A carriage return only as the first half of a Windows line end.
        const bool lineEnd = c == '\n' || (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n');
        if ((u < 0x20 && c != '\t' && !lineEnd) || u == 0x7F)
            return ParseFault{FaultKind::NotText, line, {}};
        const std::size_t length = Utf8Length(bytes, at);
        if (length == 0)
            return ParseFault{FaultKind::NotText, line, {}};
        at += length;
    }
    return std::nullopt;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<double> ReadDouble(std::string_view text)
{
    std::size_t exponentDigits = 0;
    if (text.empty() || DecimalEnd(text, &exponentDigits) != text.size())
        return std::nullopt;
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Out of range: from_chars leaves value as it was and reports result_out_of_range.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> ReadInteger(std::string_view text, long long low, long long high)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-')
            return std::nullopt;
    }
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

bool IsDecimalNumber(std::string_view text)
{
    std::size_t exponentDigits = 0;
    return !text.empty() && text.size() <= kMaxDecimalLength && DecimalEnd(text, &exponentDigits) == text.size() &&
           exponentDigits <= kMaxExponentDigits;
}

bool IsNonZeroDecimal(std::string_view decimal)
{
    for (const char c : decimal) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '1' && c <= '9')
            return true;
    }
    return false;
}

std::string NegatedDecimal(std::string_view decimal)
{
    const bool negative = !decimal.empty() && decimal.front() == '-';
    if (!decimal.empty() && (negative || decimal.front() == '+'))
        decimal.remove_prefix(1);
    std::string negated = negative ? "" : "-";
    negated.append(decimal);
    return negated;
}

std::string WriteDouble(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}
