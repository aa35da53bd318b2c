// Decodes arbitrary bytes as a stored graph of persistent objects (owning arrays, shared and null
// pointers, texts, value arrays, a field added in a later version), at the newest and at an older
// version, and writes back what was read. Nothing may crash, overflow, free twice or leak.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ornil2/base/ArrayStream.h"
#include "outside/ornil1/Spool.h"

namespace {

namespace o1 = outside::ornil1;

constexpr std::int32_t kWeightSince = 0x0D000001;

class FuzzNode : public virtual o1::SpoolBase {
public:
    ~FuzzNode() override { delete note; }
    o1::string name;
    ornil2::SArray<int> values;
    ornil2::PArray<FuzzNode> children;
    FuzzNode* link = nullptr;     // shared, not owned
    o1::string* note = nullptr;   // owned, may be absent

    static void Write(o1::writer& out, const FuzzNode* n) {
        out << n->name << n->values << n->children;
        o1::writeObjectPointer(out, n->link);
        out << n->note;
    }
    static void Read(o1::reader& in, FuzzNode* n) {
        in >> n->name >> n->values >> n->children;
        n->link = o1::readObjectPointer<FuzzNode>(in);
        delete n->note;
        n->note = nullptr;
        in >> n->note;
    }
};

class FuzzLeaf : public FuzzNode {
public:
    double weight = 0;
    static void Write(o1::writer& out, const FuzzLeaf* l) {
        FuzzNode::Write(out, l);
        if (out.version() >= kWeightSince) out << l->weight;
    }
    static void Read(o1::reader& in, FuzzLeaf* l) {
        FuzzNode::Read(in, l);
        if (in.version() >= kWeightSince) in >> l->weight;
    }
};

void decode(const std::uint8_t* data, std::size_t size, std::int32_t version) {
    o1::spool::Reg::FlushRegistered();
    o1::membuf buf(data, size);
    o1::reader in(buf, version);
    std::unique_ptr<FuzzNode> root(o1::readOwnedPointer<FuzzNode>(in));
    if (root) {
        o1::membuf out;
        o1::writer w(out, version);
        o1::writeObjectPointer(w, root.get());
    }
    // Done with the file: what the stream only pointed at, and no owner took, goes too.
    o1::spool::Reg::DeleteUnclaimed();
    root.reset();
    o1::spool::Reg::FlushRegistered();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto nodeClass = o1::MakeSpoolClass<FuzzNode>("class FuzzNode");
    static const auto leafClass = o1::MakeSpoolClass<FuzzLeaf>("class FuzzLeaf");
    decode(data, size, o1::defaultVersion());
    decode(data, size, kWeightSince - 1);
    return 0;
}
