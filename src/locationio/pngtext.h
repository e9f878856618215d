#pragma once

// The text chunks of a PNG file (tEXt, zTXt and iTXt), before or after its picture data, read
// without decoding the picture; a chunk whose CRC does not match its bytes is passed over.
// QImageReader::text() gives them with their line ends folded into blanks, which a location
// cannot lose.

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

// The text of the first sound chunk with that keyword, as UTF-8: nothing when there is none, the
// device is not a PNG, or the text is longer than limit bytes (compressed text is inflated only
// that far, so a small chunk cannot unfold into gigabytes).
std::optional<QByteArray> ReadPngText(QIODevice& device, const QByteArray& keyword, qint64 limit);
