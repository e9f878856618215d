#include "formats/location.h"

#include "colouring/builtingradients.h"
#include "formats/ggr.h"
#include "formats/textinput.h"

#include <cfloat>
#include <cmath>
#include <set>

namespace {
constexpr std::string_view kHeader = "volutra-location";
constexpr std::string_view kVersion = "1";

struct Line {
    int number;
    std::string_view key;
    std::string_view value;
};

ParseFault Fault(FaultKind kind, const Line& line, std::string_view detail)
{
    return {kind, line.number, std::string(detail)};
}

std::string_view GradientKey(const Gradient& gradient)
{
    for (const BuiltInGradient& entry : BuiltInGradients())
        if (entry.gradient == gradient)
            return entry.key;
    return {};
}
}

std::variant<Location, ParseFault> ReadLocation(std::string_view bytes)
{
    if (auto fault = CheckText(bytes, kMaxLocationBytes))
        return *fault;
    const std::vector<std::string_view> lines = SplitLines(bytes);
    if (lines.empty())
        return ParseFault{FaultKind::NoHeader, 1, {}};
    const std::vector<std::string_view> header = SplitFields(lines[0]);
    if (header.empty() || header[0] != kHeader)
        return ParseFault{FaultKind::NoHeader, 1, {}};
    if (header.size() != 2 || header[1] != kVersion)
        return ParseFault{FaultKind::Version, 1, std::string(Trim(lines[0].substr(kHeader.size())))};

    Location location;
    std::set<std::string_view> seen;
    std::optional<std::string_view> gradientKey;
    std::optional<std::string_view> gradientName;
    bool placesGradient = false;  // a gradient-period or gradient-offset line was read
    std::vector<GradientSegment> segments;
    int segmentLine = 0;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::string_view text = Trim(lines[k]);
        if (text.empty() || text.front() == '#')
            continue;
        const std::size_t blank = text.find_first_of(" \t");
        Line line{static_cast<int>(k + 1), text.substr(0, blank),
                  blank == std::string_view::npos ? std::string_view() : Trim(text.substr(blank))};
        if (line.key != "gradient-segment" && !seen.insert(line.key).second)
            return Fault(FaultKind::RepeatedKey, line, line.key);
        if (line.key == "scale") {
            if (!IsDecimalNumber(line.value))
                return Fault(FaultKind::BadNumber, line, line.value);
            if (!IsNonZeroDecimal(line.value))
                return Fault(FaultKind::OutOfRange, line, line.key);
            location.scale = line.value;
        } else if (line.key == "centre") {
            const std::vector<std::string_view> parts = SplitFields(line.value);
            if (parts.size() != 2)
                return Fault(FaultKind::BadNumber, line, line.value);
            for (const std::string_view part : parts)
                if (!IsDecimalNumber(part))
                    return Fault(FaultKind::BadNumber, line, part);
            location.centreRe = parts[0];
            location.centreIm = parts[1];
        } else if (line.key == "count") {
            const auto count = ReadInteger(line.value, 1, kMaxLocationCount);
            if (!count)
                return Fault(ReadDouble(line.value) ? FaultKind::OutOfRange : FaultKind::BadNumber, line,
                             ReadDouble(line.value) ? line.key : line.value);
            location.count = static_cast<std::int32_t>(*count);
        } else if (line.key == "zoom-total") {
            const auto total = ReadInteger(line.value, INT16_MIN, INT16_MAX);
            if (!total)
                return Fault(ReadDouble(line.value) ? FaultKind::OutOfRange : FaultKind::BadNumber, line,
                             ReadDouble(line.value) ? line.key : line.value);
            location.zoomTotal = static_cast<std::int16_t>(*total);
        } else if (line.key == "mode") {
            if (line.value == "bands")
                location.colouring.mode = ColourMode::Bands;
            else if (line.value == "smooth")
                location.colouring.mode = ColourMode::Smooth;
            else
                return Fault(FaultKind::BadValue, line, line.value);
        } else if (line.key == "gradient") {
            if (!FindBuiltInGradient(line.value))
                return Fault(FaultKind::BadValue, line, line.value);
            gradientKey = line.value;
        } else if (line.key == "gradient-name") {
            gradientName = line.value;
        } else if (line.key == "gradient-segment") {
            auto segment = ReadGgrSegment(line.value);
            if (auto* fault = std::get_if<ParseFault>(&segment)) {
                fault->line = line.number;
                return *fault;
            }
            if (segments.size() == kMaxGradientSegments)
                return Fault(FaultKind::OutOfRange, line, "gradient-segment");
            segments.push_back(std::get<GradientSegment>(segment));
            segmentLine = line.number;
        } else if (line.key == "gradient-period" || line.key == "gradient-offset") {
            const auto value = ReadDouble(line.value);
            if (!value)
                return Fault(FaultKind::BadNumber, line, line.value);
            const bool period = line.key == "gradient-period";
            const bool inRange = period ? *value >= kMinGradientPeriod && *value <= kMaxGradientPeriod
                                        : *value >= 0 && *value <= 1;
            if (!inRange)
                return Fault(FaultKind::OutOfRange, line, line.key);
            (period ? location.colouring.period : location.colouring.offset) = *value;
            placesGradient = true;
        } else {
            return Fault(FaultKind::UnknownKey, line, line.key);
        }
    }
    for (const std::string_view key : {"scale", "centre", "count"})
        if (!seen.contains(key))
            return ParseFault{FaultKind::MissingKey, 0, std::string(key)};
    if (gradientKey && (gradientName || !segments.empty()))
        return ParseFault{FaultKind::ExtraText, segmentLine, "gradient-segment"};
    if (gradientKey) {
        location.colouring.gradient = *FindBuiltInGradient(*gradientKey);
    } else if (!segments.empty()) {
        Gradient gradient{std::string(gradientName.value_or("")), std::move(segments)};
        if (auto fault = GradientFault(gradient))
            return ParseFault{FaultKind::BadGradient, 0, *fault};
        location.colouring.gradient = std::move(gradient);
    } else if (gradientName) {
        return ParseFault{FaultKind::MissingKey, 0, "gradient-segment"};
    } else if (placesGradient) {
        return ParseFault{FaultKind::MissingKey, 0, "gradient"};
    }
    return location;
}

std::string WriteLocation(const Location& location)
{
    std::string text = std::string(kHeader) + " " + std::string(kVersion) + "\n";
    text += "scale " + location.scale + "\n";
    text += "centre " + location.centreRe + " " + location.centreIm + "\n";
    text += "count " + std::to_string(location.count) + "\n";
    text += "zoom-total " + std::to_string(location.zoomTotal) + "\n";
    const Colouring& colouring = location.colouring;
    text += colouring.mode == ColourMode::Smooth ? "mode smooth\n" : "mode bands\n";
    if (colouring.gradient) {
        const std::string_view key = GradientKey(*colouring.gradient);
        if (!key.empty()) {
            text += "gradient " + std::string(key) + "\n";
        } else {
            std::string name = colouring.gradient->name;
            for (char& c : name)
                if (c == '\n' || c == '\r')
                    c = ' ';
            if (!Trim(name).empty())
                text += "gradient-name " + std::string(Trim(name)) + "\n";
            for (const GradientSegment& segment : colouring.gradient->segments)
                text += "gradient-segment " + WriteGgrSegment(segment) + "\n";
        }
        text += "gradient-period " + WriteDouble(colouring.period) + "\n";
        text += "gradient-offset " + WriteDouble(colouring.offset) + "\n";
    }
    return text;
}

Location LocationOfView(const MandelbrotView& view, std::int32_t count, std::int16_t zoomTotal,
                        const Colouring& colouring)
{
    return {WriteDouble(view.viewScale), WriteDouble(-view.offsetX), WriteDouble(-view.offsetY), count, zoomTotal,
            colouring};
}

std::optional<MandelbrotView> DoubleView(const Location& location)
{
    const auto scale = ReadDouble(location.scale);
    const auto re = ReadDouble(location.centreRe);
    const auto im = ReadDouble(location.centreIm);
    if (!scale || !re || !im || std::fabs(*scale) < DBL_MIN)
        return std::nullopt;
    return MandelbrotView{*scale, -*re, -*im};
}
