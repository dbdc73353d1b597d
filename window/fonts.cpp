#include "window/fonts.h"

#include <QStringList>

namespace cardrw {

namespace {
const QStringList kChineseFallbacks = {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                                       QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Droid Sans Fallback")};

QFont Font(QStringList families, int pixelSize, bool bold) {
    QFont font;
    families.append(kChineseFallbacks);
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
} // namespace

QFont SansSerifFont(int pixelSize, bool bold) {
    return Font({QStringLiteral("MS Sans Serif")}, pixelSize, bold);
}

QFont SongFont(int pixelSize, bool bold) {
    return Font({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")}, pixelSize, bold);
}

} // namespace cardrw
