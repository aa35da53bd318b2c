// Reads arbitrary bytes as a document container (the whole reading road: type, size, preview,
// information record, stamps, the document base) or, by the first byte, as a satellite lock file.
// Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>

#include "ornil2/base/Runtime.h"
#include "ornil2/docfiles/DocAddInfo.h"
#include "ornil2/docfiles/DocReaderWriter.h"
#include "ornil2/docfiles/Satellite.h"
#include "outside/ornil1/Spool.h"

namespace {

namespace o1 = outside::ornil1;

// Takes its type from the reader, so the base's own reading runs for whichever type the bytes
// claim, with no content of its own.
class FuzzDocument final : public ornil2::VantrelDocument {
public:
    explicit FuzzDocument(ornil2::SysDocumentType type) : VantrelDocument(false), type_(type) {}
    ornil2::SysDocumentType GetDocumentType() const override { return type_; }

private:
    ornil2::SysDocumentType type_;
};

class FuzzReader final : public ornil2::VantrelDocReader {
public:
    using VantrelDocReader::VantrelDocReader;
    // The document made below is released here after a good or a failed read alike, so no input
    // leaks it.
    ~FuzzReader() override {
        if (GetDocument()) GetDocument()->Release();
    }
    bool ReadDocumentOfType(ornil2::SysDocumentType type, ornil2::ReadingRegime& regime, bool) override {
        auto* doc = new FuzzDocument(type);
        // Handed over before reading starts: if Read fails halfway, the destructor still finds the
        // document.
        SetDocument(doc);
        return doc->Read(GetCatalog(), regime);
    }
};

// Runs during static initialisation, so the runtime is up before the first input.
bool initialised = [] {
    ornil2::init();
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The size is tested first because an empty input has no first byte.
    if (size && data[0] == 'S') {
        ornil2::SatelliteData satellite;
        satellite.Read(data + 1, size - 1);
        return 0;
    }
    o1::membuf buffer(data, size);
    {
        FuzzReader reader(buffer, ornil2::kNoDocument, false);
        double w = 0, h = 0;
        unsigned long length = 0;
        reader.GetInfo(w, h, length);
        // The caller owns the record; deleting null does nothing.
        delete reader.ReadDocInfo();
        ornil2::DocumentUpdateStamps stamps;
        reader.ReadDocStamps(stamps);
        ornil2::VantrelDocAddInfo preview;
        // Back to the root, so the preview read does not depend on where the calls above left the
        // catalog.
        reader.GetCatalog().SetRoot();
        preview.ReadFromCatalog(reader.GetCatalog(), new ornil2::ItDib());
        ornil2::ReadingRegime regime(ornil2::SAType{-1, 0});
        reader.ReadDocument(regime, true);
    }
    // Comes after the reader's block has closed, so nothing the reader holds is still in use at
    // the flush.
    o1::spool::Reg::FlushRegistered();
    return 0;
}
