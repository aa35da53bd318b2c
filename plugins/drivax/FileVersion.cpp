#include "plugins/drivax/FileVersion.h"

#include "ornil2/documents/VersionBlock.h"
#include "platform/files/ElfSection.h"
#include "plugins/common/TextRoutines.h"

#include <QStringList>

#include <string_view>

#include <vector>

namespace plugins::drivax {

namespace {

// Offsets in the block: "VBLK", its size, then the fixed part (signature, structure version, file version MS, LS).
constexpr std::size_t kSizeAt = 4, kSignatureAt = 8, kVersionMSAt = 16, kVersionLSAt = 20, kFixedEnd = 24;

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

}  // namespace

bool GetFileVersion(const QString& fileName, std::uint32_t& versionMS, std::uint32_t& versionLS) {
    namespace vb = ornil2::version_block;
    std::vector<std::uint8_t> block;
    if (!suite::files::ReadElfSection(fileName, vb::kSectionName, vb::kMaxSize * 4, block)) return false;
    if (block.size() < kFixedEnd || std::string_view(reinterpret_cast<const char*>(block.data()), 4) != "VBLK")
        return false;
    const std::uint32_t declared = u32At(block, kSizeAt);
    if (declared < kFixedEnd || declared > block.size() || u32At(block, kSignatureAt) != vb::kSignature) return false;
    versionMS = u32At(block, kVersionMSAt);
    versionLS = u32At(block, kVersionLSAt);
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
    return QStringLiteral("%1 %2.%3.%4").arg(caption, numbers[0], numbers[1], PadLeft(numbers[2], 2, QLatin1Char('0')));
}

}  // namespace plugins::drivax
