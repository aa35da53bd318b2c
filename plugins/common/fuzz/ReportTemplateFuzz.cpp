// Reads any bytes as a report template; what parses is prepared, saved and read back as the same report.
#include "plugins/common/PluginError.h"
#include "plugins/common/ReportTemplate.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The tolerance is 1e-6 up to a magnitude of 1 and relative to `a` above it: for 2000 it is 0.002.
// A NaN on either side compares unequal.
bool nearlyEqual(double a, double b) {
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plugins;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ReportDocument parsed;
    try {
        parsed = ParseReport(bytes);
    } catch (const PluginError&) {
        // Refused input is a normal outcome. Only PluginError is caught, so any other exception
        // still stops the fuzzer.
        return 0;
    }
    // The lookup covers both outcomes: "ABC" has an odd length and gives "ABC|", while "AB" gives
    // no value.
    const ReportDocument prepared =
        PrepareReport(parsed, [](const QString& name) { return name.size() % 2 ? std::optional<QString>(name + u'|') : std::nullopt; });
    ReportDocument reread;
    try {
        reread = PrepareReport(ParseReport(SerializePreparedReport(prepared)), {});
    } catch (const PluginError&) {
        std::abort();  // a saved report must always read back
    }
    // The loop below indexes both lists with one `i`, so their sizes must agree first.
    if (reread.items.size() != prepared.items.size()) {
        std::abort();
    }
    for (qsizetype i = 0; i < prepared.items.size(); ++i) {
        const ReportItem& a = prepared.items[i];
        const ReportItem& b = reread.items[i];
        // Line breaks come back as blanks, one for each character: "\r\n" becomes two.
        QStringList expected = a.texts;
        for (QString& t : expected) {
            t.replace(u'\r', u' ').replace(u'\n', u' ');
        }
        if (a.kind != b.kind || expected != b.texts || !nearlyEqual(a.millimetres, b.millimetres)) {
            std::abort();
        }
    }
    return 0;
}
