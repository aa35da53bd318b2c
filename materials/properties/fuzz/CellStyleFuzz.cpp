// Report templates are files a user may replace: any text as the template's style, any text as a CSS colour, reads
// without a crash to a style within its bounds.

#include "materials/properties/HtmlReport.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace materials;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString xsl = QStringLiteral("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template>"
                                       "<xhtml><head><style>") +
                        text.toHtmlEscaped() + QStringLiteral("</style></head></xhtml></xsl:template></xsl:stylesheet>");
    const TCellStyle style = ReadCellStyle(xsl);
    if (!style.Color.isValid() || !style.Background.isValid()) std::abort();
    (void)ReadCellStyle(text);
    if (!ParseCssColor(text, Qt::white).isValid()) std::abort();
    return 0;
}
