// Descriptions come from catalog databases and imports: an RTF blob of any shape, cut or malformed, reads without a
// crash to a text no longer than the blob could spell, and any blob reads as a description.

#include "materials/properties/RichText.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace materials;

namespace {

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "materials_properties_richtext_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureApplication();
    const QByteArray blob(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    ReadRtf("{\\rtf1 " + blob, document);
    // Every character of the text comes from at least one byte of the input (a "\uN" from several).
    if (document.toPlainText().size() > qsizetype(size) + 1) std::abort();
    LoadDescriptionDocument(blob, document);
    (void)RichTextToPlainText(blob);
    return 0;
}
