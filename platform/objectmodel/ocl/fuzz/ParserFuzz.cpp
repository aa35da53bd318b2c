// Feeds arbitrary text to the parser: it must either build a tree or raise ParseError, never crash or
// hang. Texts that parse are also evaluated over an empty model, which must end in a value or an Error.
#include "platform/objectmodel/ocl/Interpreter.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Answers every lookup with an empty, false or zero result and leaves the output vectors as they
// are, so whatever a parsed text names, the model offers it no class, member or object.
class EmptyModel : public om::ocl::ObjectModel {
public:
    om::ocl::ClassRef findClass(const QString&) const override { return {}; }
    QString className(om::ocl::ClassRef) const override { return {}; }
    om::ocl::ClassRef superClass(om::ocl::ClassRef) const override { return {}; }
    om::ocl::ClassRef classOf(om::ocl::ObjectRef) const override { return {}; }
    om::ocl::MemberRef findMember(om::ocl::ClassRef, const QString&) const override { return {}; }
    QString memberName(om::ocl::MemberRef) const override { return {}; }
    om::ocl::Value readAttribute(om::ocl::ObjectRef, om::ocl::MemberRef) override { return {}; }
    om::ocl::ObjectRef readSingleLink(om::ocl::ObjectRef, om::ocl::MemberRef) override { return {}; }
    void readMultiLink(om::ocl::ObjectRef, om::ocl::MemberRef, std::vector<om::ocl::ObjectRef>&) override {}
    void allInstances(om::ocl::ClassRef, std::vector<om::ocl::ObjectRef>&) override {}
    void allLoadedObjects(om::ocl::ClassRef, std::vector<om::ocl::ObjectRef>&) override {}
    QString objectIdText(om::ocl::ObjectRef) const override { return {}; }
    om::ocl::PersistenceState persistenceState(om::ocl::ObjectRef) const override { return {}; }
    bool isExisting(om::ocl::ObjectRef) const override { return false; }
    qint64 identityNumber(om::ocl::ObjectRef) const override { return 0; }
    om::ocl::ObjectRef objectByIdentity(qint64) const override { return {}; }
    om::ocl::ObjectRef objectByDatabaseId(qint64) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first call and kept for all later inputs. The model is declared first, so it
    // exists before the interpreter that is given it and is destroyed after it.
    static EmptyModel model;
    static om::ocl::Interpreter interpreter(model);
    // The length is passed on because the buffer may hold zero bytes. Invalid UTF-8 is replaced,
    // not refused, so any input becomes some text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        auto expression = om::ocl::Parse(text);
        // The context object is nil. One variable is bound so that texts naming varArgument have a
        // value to work on. Exceptions other than Error are not caught and end the run.
        interpreter.evaluate(*expression, om::ocl::Value(), om::ocl::Variables{{QStringLiteral("varArgument"), om::ocl::Value("A%")}});
    } catch (const om::ocl::Error&) {
    }
    return 0;
}
