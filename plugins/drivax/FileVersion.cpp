/*
 * Turns the version block of a file into text in two steps: the two 32-bit halves become four
 * numbers, and the window title takes the first three of them.
 */
#include "plugins/drivax/FileVersion.h"

#include "platform/version/VersionBlockReader.h"
#include "plugins/common/TextRoutines.h"

#include <QStringList>

namespace plugins::drivax {

bool GetFileVersion(const QString& fileName, std::uint32_t& versionMS, std::uint32_t& versionLS) {
    suite::version::Parsed block;
    if (!suite::version::ReadBlock(fileName, block)) return false;
    versionMS = block.fixed.fileVersionMS;
    versionLS = block.fixed.fileVersionLS;
    return true;
}

bool VersionText(const QString& fileName, QString& text) {
    std::uint32_t ms = 0, ls = 0;
    text.clear();
    if (!GetFileVersion(fileName, ms, ls)) return false;
    text = QStringLiteral("%1.%2.%3.%4").arg(ms >> 16).arg(ms & 0xFFFF).arg(ls >> 16).arg(ls & 0xFFFF);
    return true;
}

QString TitleWithVersion(const QString& caption, const QString& fileName) {
    QString text;
    if (!VersionText(fileName, text)) return caption;
    const QStringList numbers = text.split(QLatin1Char('.'));
    // VersionText succeeded, so there are four parts and indexes 0 to 2 exist.
    return QStringLiteral("%1 %2.%3.%4").arg(caption, numbers[0], numbers[1], PadLeft(numbers[2], 2, QLatin1Char('0')));
}

}  // namespace plugins::drivax
