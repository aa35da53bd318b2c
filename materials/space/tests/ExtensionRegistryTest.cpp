// The registry of the windows and services subsystems add to the catalog's windows: an id names one extension.

#include "materials/foundation/Exception.h"
#include "materials/space/ExtensionRegistry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace materials {
namespace {

// Two kinds, as a window opener and an object picker are; each counts its deletion.
template <int Kind>
class TKind : public IExtension {
public:
    // The counter is borrowed, so it must outlive the extension, whose destructor writes to it;
    // with null the deletion goes uncounted.
    explicit TKind(QString id, int* deleted = nullptr) : id_(std::move(id)), deleted_(deleted) {}
    ~TKind() override {
        if (deleted_) ++*deleted_;
    }
    QString Id() const override { return id_; }

private:
    QString id_;
    int* deleted_;
};
using TWindowKind = TKind<1>;
using TPickerKind = TKind<2>;

TEST(ExtensionRegistry, ASecondExtensionOfAnIdIsRefusedAndTheFirstStays) {
    TExtensionRegistry registry;
    QSignalSpy changed(&registry, &TExtensionRegistry::Changed);
    TWindowKind first(QStringLiteral("categories.assign"));
    registry.Add(first);
    registry.Add(first);  // the same one again: still one
    ASSERT_EQ(registry.All<TWindowKind>().size(), 1u);
    struct Second {
        const char* what;
        std::unique_ptr<IExtension> extension;
    };
    // The array owns both candidates, so a refusal leaves them alive and the second can be
    // registered further down.
    Second seconds[] = {{"of the same kind", std::make_unique<TWindowKind>(QStringLiteral("categories.assign"))},
                        {"of another kind", std::make_unique<TPickerKind>(QStringLiteral("categories.assign"))}};
    for (const Second& second : seconds) {
        try {
            registry.Add(*second.extension);
            ADD_FAILURE() << "a second extension " << second.what << " registered";
        } catch (const EMaterialsError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Расширение с идентификатором \"categories.assign\" уже зарегистрировано."));
        }
    }
    EXPECT_EQ(registry.Find<TWindowKind>(u"categories.assign"), &first);
    // Asking by the base interface counts extensions of both kinds, so a wrongly kept picker would
    // show here, though not in a query for TWindowKind.
    EXPECT_EQ(registry.All<IExtension>().size(), 1u);
    EXPECT_EQ(changed.count(), 1) << "nothing changed after the first registration";
    // Once the first is gone its id is free again.
    registry.Remove(first);
    registry.Add(*seconds[1].extension);
    EXPECT_EQ(registry.Find<IExtension>(u"categories.assign"), seconds[1].extension.get());
    // Taken out by hand because Add was given a plain reference: the array frees the object at the
    // end of the test, before the registry goes.
    registry.Remove(*seconds[1].extension);
}

TEST(ExtensionRegistry, ASetFreesWhatTheRegistryRefusedAndKeepsWhatItRegistered) {
    TExtensionRegistry registry;
    // Declared before the sets, since destroying a set deletes its extensions and they still count
    // here.
    int deleted = 0;
    TExtensionSet windows(registry);
    windows.Add<TWindowKind>(QStringLiteral("codifier"), &deleted);
    {
        // The inner scope makes this set's destructor run before the checks below.
        TExtensionSet other(registry);
        EXPECT_THROW(other.Add<TPickerKind>(QStringLiteral("codifier"), &deleted), EMaterialsError);
        EXPECT_EQ(deleted, 1) << "the refused extension is freed at once";
        other.Add<TPickerKind>(QStringLiteral("unit"), &deleted);
    }
    // One for the refused picker and one for "unit", freed with its set; 3 would mean that the
    // window of the outer set had gone too.
    EXPECT_EQ(deleted, 2);
    ASSERT_NE(registry.Find<TWindowKind>(u"codifier"), nullptr) << "the other set took away only its own";
    EXPECT_EQ(registry.Find<IExtension>(u"unit"), nullptr);
}

}  // namespace
}  // namespace materials
