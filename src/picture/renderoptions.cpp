#include "picture/renderoptions.h"

#include "formats/textinput.h"
#include "picture/picturerender.h"

#include <charconv>
#include <cmath>

namespace {
std::optional<long long> Integer(const std::string& text)
{
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> Decimal(const std::string& text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "AxB" with both parts integers.
bool Pair(const std::string& text, char separator, long long& a, long long& b)
{
    const std::size_t at = text.find(separator);
    if (at == std::string::npos)
        return false;
    const auto first = Integer(text.substr(0, at));
    const auto second = Integer(text.substr(at + 1));
    if (!first || !second)
        return false;
    a = *first;
    b = *second;
    return true;
}
}

std::string RenderUsage()
{
    return "Usage:\n"
           "  volutra-render LOCATION --size WxH [--supersample N] [--tile I/N] -o OUT.png\n"
           "  volutra-render --view SCALE OFFX OFFY --count N --size WxH ... -o OUT.png\n"
           "  volutra-render [--from LOCATION] LOCATION --video DIR --size WxH [--fps F] [--seconds S] [-o OUT.mp4]\n"
           "\n"
           "LOCATION is a location file or a PNG that carries one. The picture shows the view's canvas\n"
           "across its shorter side. A video zooms from the Draw view (or --from) to LOCATION, its frames\n"
           "as DIR/frame-NNNNN.png; frames already there are kept, and with ffmpeg installed they are\n"
           "encoded into OUT.mp4 (DIR.mp4 without -o).\n"
           "\n"
           "Options:\n"
           "  --size WxH             the picture's size, 2 to 32768 pixels a side\n"
           "  --supersample N        N x N points a pixel, averaged: 1 to 4 (1)\n"
           "  --tile I/N             only band I of N bands of rows (I from 1), for rendering in parts\n"
           "  --count N              the number of colours (iteration limit), 1 to 10000000\n"
           "  --mode bands|smooth    one colour per count, or the continuous count\n"
           "  --gradient KEY|FILE    sea-and-sun, fire, ice, greys, rainbow, or a GIMP .ggr file\n"
           "  --fps F, --seconds S   the video's frame rate (1 to 120, 30) and length (10)\n"
           "  --threads N            threads to render on (every core)\n"
           "  --quiet                no progress on the error stream\n"
           "  -o FILE                the picture (PNG) or the video (MP4)\n";
}

std::variant<RenderOptions, std::string> ReadRenderOptions(const std::vector<std::string>& arguments)
{
    RenderOptions options;
    bool sizeGiven = false;
    std::vector<std::string> positional;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& a = arguments[k];
        auto value = [&](int index = 1) -> const std::string* {
            return k + index < arguments.size() ? &arguments[k + index] : nullptr;
        };
        auto missing = [&] { return "the option " + a + " needs a value"; };
        if (a == "-h" || a == "--help") {
            options.help = true;
        } else if (a == "--quiet") {
            options.quiet = true;
        } else if (a == "--view") {
            if (!value(3))
                return "the option --view needs three numbers: SCALE OFFX OFFY";
            const std::string& s = *value(1);
            const std::string& x = *value(2);
            const std::string& y = *value(3);
            if (!IsDecimalNumber(s) || !IsDecimalNumber(x) || !IsDecimalNumber(y) || !IsNonZeroDecimal(s))
                return "--view needs three decimal numbers, the scale not 0";
            Location view;
            view.scale = s;
            view.centreRe = NegatedDecimal(x);
            view.centreIm = NegatedDecimal(y);
            options.view = view;
            k += 3;
        } else if (a == "--size" || a == "--tile") {
            if (!value())
                return missing();
            long long p = 0;
            long long q = 0;
            if (a == "--size") {
                if (!Pair(*value(), 'x', p, q) || p < 2 || q < 2 || p > kMaxPictureSide || q > kMaxPictureSide)
                    return "--size needs WIDTHxHEIGHT, each 2 to " + std::to_string(kMaxPictureSide);
                options.width = static_cast<int>(p);
                options.height = static_cast<int>(q);
                sizeGiven = true;
            } else {
                if (!Pair(*value(), '/', p, q) || q < 1 || q > kMaxPictureSide || p < 1 || p > q)
                    return "--tile needs I/N with 1 <= I <= N <= " + std::to_string(kMaxPictureSide);
                options.tile = static_cast<int>(p);
                options.tiles = static_cast<int>(q);
            }
            ++k;
        } else if (a == "--supersample" || a == "--count" || a == "--threads") {
            if (!value())
                return missing();
            const auto n = Integer(*value());
            if (a == "--supersample") {
                if (!n || *n < 1 || *n > kMaxSupersample)
                    return "--supersample needs 1 to " + std::to_string(kMaxSupersample);
                options.supersample = static_cast<int>(*n);
            } else if (a == "--count") {
                if (!n || *n < 1 || *n > 10'000'000)
                    return "--count needs 1 to 10000000";
                options.count = static_cast<std::int32_t>(*n);
            } else {
                if (!n || *n < 1 || *n > 1024)
                    return "--threads needs 1 to 1024";
                options.threads = static_cast<int>(*n);
            }
            ++k;
        } else if (a == "--fps" || a == "--seconds") {
            if (!value())
                return missing();
            const auto d = Decimal(*value());
            if (a == "--fps") {
                if (!d || *d < 1 || *d > 120)
                    return "--fps needs 1 to 120";
                options.fps = *d;
            } else {
                if (!d || *d <= 0 || *d > 3600)
                    return "--seconds needs more than 0, up to 3600";
                options.seconds = *d;
            }
            ++k;
        } else if (a == "-o" || a == "--video" || a == "--from" || a == "--mode" || a == "--gradient") {
            if (!value() || value()->empty())
                return missing();
            if (a == "-o")
                options.output = *value();
            else if (a == "--video")
                options.video = *value();
            else if (a == "--from")
                options.from = *value();
            else if (a == "--mode") {
                if (*value() != "bands" && *value() != "smooth")
                    return "--mode needs bands or smooth";
                options.mode = *value();
            } else
                options.gradient = *value();
            ++k;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else {
            positional.push_back(a);
        }
    }
    if (options.help)
        return options;
    if (positional.size() > 1)
        return "one location only, not also " + positional[1];
    if (!positional.empty())
        options.location = positional[0];
    if (options.location.empty() && !options.view)
        return "a LOCATION, or --view SCALE OFFX OFFY with --count N, is needed";
    if (!options.location.empty() && options.view)
        return "a LOCATION or --view, not both";
    if (options.view && !options.count)
        return "--view needs --count N too";
    if (!sizeGiven)
        return "--size WxH is needed";
    if (options.video.empty()) {
        if (options.output.empty())
            return "-o OUT.png is needed";
        if (!options.from.empty())
            return "--from goes with --video";
        if (options.tiles > options.height)
            return "--tile: more bands than rows";
    } else {
        if (options.tiles > 0)
            return "--tile does not go with --video";
        const int frames = VideoFrames(options);
        if (frames < 1 || frames > kMaxVideoFrames)
            return "a video has 1 to " + std::to_string(kMaxVideoFrames) + " frames (fps x seconds)";
    }
    return options;
}

int VideoFrames(const RenderOptions& options)
{
    return static_cast<int>(std::lround(options.fps * options.seconds));
}

RowSpan TileRows(int height, int tile, int tiles)
{
    if (tiles < 1)
        return {0, height};
    const auto begin = static_cast<int>(std::int64_t{height} * (tile - 1) / tiles);
    const auto end = static_cast<int>(std::int64_t{height} * tile / tiles);
    return {begin, end - begin};
}
