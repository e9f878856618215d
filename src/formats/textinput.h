#pragma once

// Pieces shared by the readers of the small text formats: checks of the bytes, lines and
// fields, and numbers read exactly as written, whatever the locale.

#include "formats/parsefault.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// TooLarge past limit bytes; NotText for bytes that are not UTF-8, a NUL or a control
// character other than tab and line feed (a carriage return only right before a line feed).
std::optional<ParseFault> CheckText(std::string_view bytes, std::size_t limit);

// The lines, without their "\n" or "\r\n"; a last line without an end counts too.
std::vector<std::string_view> SplitLines(std::string_view text);

// Fields separated by blanks and tabs.
std::vector<std::string_view> SplitFields(std::string_view line);

std::string_view Trim(std::string_view text);

// A finite double, correctly rounded, from the whole text in decimal: an optional sign,
// digits with an optional point, an optional exponent. Nothing for anything else.
std::optional<double> ReadDouble(std::string_view text);

// An integer written in decimal digits with an optional sign, within [low, high].
std::optional<long long> ReadInteger(std::string_view text, long long low, long long high);

// At most this many characters and exponent digits in a decimal number of a location.
inline constexpr std::size_t kMaxDecimalLength = 100000;
inline constexpr std::size_t kMaxExponentDigits = 9;

// Whether text is a decimal number as ReadDouble reads it, of any length up to
// kMaxDecimalLength and any exponent up to kMaxExponentDigits digits.
bool IsDecimalNumber(std::string_view text);
// Whether a decimal number as IsDecimalNumber takes it has a digit other than 0 before its exponent.
bool IsNonZeroDecimal(std::string_view decimal);
// The decimal number with the other sign: "-0.5" for "0.5" or "+0.5", "2e-9" for "-2e-9".
std::string NegatedDecimal(std::string_view decimal);

// The shortest decimal text that reads back as the same double.
std::string WriteDouble(double value);
