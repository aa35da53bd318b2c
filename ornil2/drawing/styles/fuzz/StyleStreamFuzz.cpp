// Style streams as documents and libraries hold them: curve styles with pictures, text styles with
// tabs, definitions and containers, collections. Whatever the bytes, reading must fail cleanly or
// give an object that writes again and reads back as written; nothing may crash or allocate by a damaged count.
#include <memory>

#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "ornil2/drawing/styles/TextStyle.h"
#include "ornil2/drawing/styles/fuzz/FuzzWorld.h"
#include "outside/ornil1/Spool.h"

namespace {

using namespace ornil2;
namespace o1 = outside::ornil1;

// Checks that style objects survive reading from damaged streams and that whatever is accepted has
// a stable written form. Valid samples are made by writing three kinds of object in four stream
// versions, and the input picks one and alters its bytes. An object that reads well is written,
// read again and written once more, and the two written forms must match. Each pass over a stream
// opens a registry scope of its own, and objects left unclaimed by a reading are deleted before
// its scope ends.
std::vector<std::uint8_t> bytesOf(const o1::SpoolBase& obj, std::int32_t version) {
    o1::membuf buf;
    o1::spool::Reg::Scope scope;
    o1::writer out(buf, version);
    o1::writeObjectPointer(out, &obj);
    return buf.bytes();
}

GrUserCurveStyle* curveStyle() {
    auto* dash = new GrDashCurveData(true, 2);
    dash->AddPattern(6, 2);
    dash->AddPattern(1, 2);
    auto* picture = new GrCurveFontPicture(1, 0.5f);
    auto* line = new outside::quetra::QgPolygon(0.01);
    line->AddPoint(0, 0);
    line->AddPoint(1, 1);
    const GrPen pen(0xFF, 2, 0.3f, PS_SOLID);  // the picture keeps a copy
    // The picture gives the sample nested data, a polygon and a pen, so that patches can reach the
    // counts and flags inside a dash pattern.
    picture->AddLine(*line, true, &pen);
    dash->SetPicture(0, picture);
    auto* style = new GrUserCurveStyle(u"образец", GrPen(0, 1, 0.25f, PS_DASH), dash, true);
    style->SetNumber(5);
    return style;
}

struct Samples {
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<std::int32_t> versions;
    Samples() {
        std::unique_ptr<GrUserCurveStyle> curve(curveStyle());
        TeTextStyle text(5, 1, u"Arial", 0, 0, 1, true, false, false, u"текст", 0, 1, 1, 0, 0, 1049);
        text.GetPosTab().Add(TeTabs(12.5f, 1, 2));
        GrLocalCurveStylesContainer doc(u"документ", 1);
        doc.Add(*new GrUserCurveStyleDefinition(curve->Duplicate()), false, WsStyleId::LocalStyle);
        doc.Add(*new GrUserCurveStyleLibDefinition(curve->Duplicate(), u"/нет/библиотеки.lib"), false, WsStyleId::LocalStyle);
        // Four versions by three objects make 12 samples, ordered by version first: index 4 is the
        // text style in the second version. Bytes and versions are filled in step, so one index
        // serves both.
        for (const std::int32_t v : {o1::defaultVersion(), 0x0C000010, 0x0A000008, 0x05600000}) {
            for (const o1::SpoolBase* obj : std::initializer_list<const o1::SpoolBase*>{curve.get(), &text, &doc}) {
                bytes.push_back(bytesOf(*obj, v));
                versions.push_back(v);
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::World world;
    static Samples samples;
    // The top bit of this byte also tells mutated() to take the input as it stands, and the byte
    // still picks the version. For example, 0x84 is 132, and 132 % 12 is 0: raw bytes read in the
    // default version. Empty input takes sample 0 unchanged.
    const std::size_t pick = size ? data[0] % samples.bytes.size() : 0;
    const std::vector<std::uint8_t> bytes = fuzz::mutated(samples.bytes[pick], data, size);
    const std::int32_t version = samples.versions[pick];
    o1::spool::Reg::Scope scope;
    o1::membuf buf(bytes);
    o1::reader in(buf, version);
    std::unique_ptr<o1::SpoolBase> obj(o1::readOwnedObjectPointer(in));
    // A null object or a failed stream is a proper refusal, and the round trip is skipped. The
    // stream is checked too, since an object alone does not prove that the reading succeeded.
    if (obj && in.good()) {
        o1::membuf again;
        {
            o1::spool::Reg::Scope writing;
            o1::writer out(again, version);
            o1::writeObjectPointer(out, obj.get());
        }
        // Copying is tried on objects built from damaged data as well; the copy is dropped at
        // once.
        if (auto* style = dynamic_cast<WsStyle*>(obj.get())) delete style->Duplicate();
        // What was written reads back and writes the same bytes again.
        o1::spool::Reg::Scope rereading;
        o1::membuf back(again.bytes());
        o1::reader in2(back, version);
        std::unique_ptr<o1::SpoolBase> reread(o1::readOwnedObjectPointer(in2));
        // The trap ends the process, which the fuzzer reports as a finding. Here the bytes came
        // from the program's own writer, so a refusal is an error.
        if (!reread || !in2.good()) __builtin_trap();
        o1::membuf twice;
        {
            o1::spool::Reg::Scope rewriting;
            o1::writer out2(twice, version);
            o1::writeObjectPointer(out2, reread.get());
        }
        // Compared with the first writing and not with the input, because a patched input may be
        // accepted and still be written in a different form.
        if (twice.bytes() != again.bytes()) __builtin_trap();
        // The object goes first, then what this reading left unclaimed, while its scope is still
        // open. The outer object follows the same order below.
        reread.reset();
        o1::spool::Reg::DeleteUnclaimed();
    }
    obj.reset();
    o1::spool::Reg::DeleteUnclaimed();
    return 0;
}
