#pragma once

#include <QFont>

namespace cardrw {

// The window's fonts by their Windows names, each followed by fonts that draw both Latin and
// Simplified Chinese where those are missing.
QFont SansSerifFont(int pixelSize, bool bold = false); // "MS Sans Serif"
QFont SongFont(int pixelSize, bool bold = false);      // "宋体"

} // namespace cardrw
