// The picker stand-in: its text protocol, its dialogue's checks, and its entry point called the way
// the spring plug-ins call it.
#include "outside/melvane/MelvaneDialog.h"
#include "outside/melvane/MelvaneProtocol.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <dlfcn.h>

#include <gtest/gtest.h>

using namespace outside::melvane;

namespace {

// The allowable stress is 0.000 with its flag set, so a dialogue opened on this request refuses OK
// until that field is filled; the tests below count on it.
const QString melvaneRequest = QStringLiteral(
    "Другой материал#8000.000#1#0.000#0#78500.000#1#0.000#0#0.000#1#0.000#0#0.000#0#");

// Made on the first call and kept for the whole process, since Qt allows one application object at
// a time. `argc` and `argv` are static because `QApplication` keeps referring to them.
QApplication& melvaneApplication() {
    static int argc = 1;
    static char name[] = "outside_melvane_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

using MelvaneEntryPoint = void (*)(void*, const char*, unsigned char, const char**, unsigned char*);

struct MelvaneCall {
    QString answer;
    int status = -1;
};

// The library's dialogue seen from outside it: its class is the library's own copy, so it is found by
// name and worked through Qt's classes.
struct ShownDialog {
    QDialog* dialog;
    // Counts on the edits being created in the order of `MelvaneDialogLogic::Field`, so a field's
    // number is also its position among the children. A number out of range gives null.
    QLineEdit* edit(int field) const { return dialog->findChildren<QLineEdit*>().value(field); }
    void accept() const { dialog->accept(); }
    void reject() const { dialog->reject(); }
};

// Calls the library's entry point while `act` works the dialogue it shows.
MelvaneCall callMelvane(const QByteArray& request, std::function<void(const ShownDialog&)> act) {
    melvaneApplication();
    void* library = dlopen(MELVANE_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<MelvaneEntryPoint>(dlsym(library, "EXP_Melvane"));
    EXPECT_NE(entry, nullptr);
    // Queued before the entry point is called, because that call blocks in the dialogue's own
    // event loop, and it is there that the timer fires. A request refused before a dialogue is
    // shown starts no such loop.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // Some other modal window is closed without running `act`, so the blocked call can return
        // and the test fails on its result instead of hanging.
        if (dialog->objectName() != QStringLiteral("MelvaneDialog")) {
            dialog->reject();
            return;
        }
        act(ShownDialog{dialog});
    });
    const char* answer = nullptr;
    // Neither 0 nor 1, so a call that left the status unwritten would show.
    unsigned char status = 7;
    entry(nullptr, request.constData(), 0, &answer, &status);
    // The answer points into a buffer owned by the library, so it is copied before `dlclose`.
    MelvaneCall call{QString::fromUtf8(answer), status};
    dlclose(library);
    return call;
}

TEST(MelvaneProtocolTest, RequestIsReadAndAnsweredInTheSameLayout) {
    const auto request = ParseRequest(melvaneRequest);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->name, QStringLiteral("Другой материал"));
    EXPECT_EQ(request->values[0], 8000);
    EXPECT_EQ(request->values[2], 78500);
    EXPECT_EQ(request->flags, (std::array<int, 7>{1, 0, 1, 0, 1, 0, 0}));
    // The exact match works because the request already writes its numbers with three decimals.
    EXPECT_EQ(BuildAnswer(*request), melvaneRequest);

    EXPECT_EQ(ParseRequest(QStringLiteral("_#8000.000#1#0.000#0#78500.000#1#0.000#0#0.000#1#0.000#0#0.000#0#"))->name,
              QString());
    // A "#" inside the name gives sixteen fields: the request is not taken for a shifted one.
    EXPECT_FALSE(ParseRequest(QStringLiteral("A#B#8000.000#1#0.000#0#78500.000#1#0.000#0#0.000#1#0.000#0#0.000#0#")));
    // Ends in "#" as it must, but has two fields instead of fifteen.
    EXPECT_FALSE(ParseRequest(QStringLiteral("short#1#")));
}

TEST(MelvaneProtocolTest, NamesThatWouldShiftTheFieldsAreNeverSent) {
    MaterialChoice choice;
    choice.name = QStringLiteral("Сталь #5");
    // The whole name is replaced by "_", not just cleared of its "#".
    EXPECT_TRUE(BuildAnswer(choice).startsWith(QStringLiteral("_#")));
    EXPECT_FALSE(IsSendableName(QStringLiteral("   ")));
    EXPECT_TRUE(IsSendableName(QStringLiteral("12Х18Н10Т")));

    MelvaneDialogLogic logic(*ParseRequest(melvaneRequest));
    logic.SetText(MelvaneDialogLogic::Name, QStringLiteral("Сталь #5"));
    EXPECT_EQ(logic.Problem(), QStringLiteral("Название материала не может содержать знак #"));
    logic.SetText(MelvaneDialogLogic::Name, QStringLiteral("12Х18Н10Т"));
    // With the name mended, the density 8000 and the modulus 78500 pass, and the check reaches the
    // stress of 0.000.
    EXPECT_EQ(logic.Problem(), QStringLiteral("Допускаемое напряжение должно быть числом больше 0"));
    logic.SetText(MelvaneDialogLogic::AllowableStress, QStringLiteral("500"));
    EXPECT_TRUE(logic.Problem().isEmpty());
    // The typed "500" comes back as 500.000, and the flags are those of the request.
    EXPECT_EQ(logic.Answer(),
              QStringLiteral("12Х18Н10Т#8000.000#1#0.000#0#78500.000#1#0.000#0#500.000#1#0.000#0#0.000#0#"));
}

TEST(MelvaneExportTest, ChosenMaterialComesBackWithStatusOne) {
    const MelvaneCall call = callMelvane(melvaneRequest.toUtf8(), [](const ShownDialog& d) {
        d.edit(MelvaneDialogLogic::Name)->setText(QStringLiteral("Бронза БрКМц3-1"));
        // Typed without decimals; the answer below carries 8400.000.
        d.edit(MelvaneDialogLogic::Density)->setText(QStringLiteral("8400"));
        d.edit(MelvaneDialogLogic::ShearModulus)->setText(QStringLiteral("41000"));
        d.edit(MelvaneDialogLogic::AllowableStress)->setText(QStringLiteral("300"));
        d.accept();
    });
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(call.answer,
              QStringLiteral("Бронза БрКМц3-1#8400.000#1#0.000#0#41000.000#1#0.000#0#300.000#1#0.000#0#0.000#0#"));
}

TEST(MelvaneExportTest, CancelOrAnUnreadableRequestGivesStatusZero) {
    EXPECT_EQ(callMelvane(melvaneRequest.toUtf8(), [](const ShownDialog& d) { d.reject(); }).status, 0);
    // OK with a value that cannot be sent is refused; the dialogue stays until it is cancelled.
    const MelvaneCall refused = callMelvane(melvaneRequest.toUtf8(), [](const ShownDialog& d) {
        // The request's stress of 0.000 makes this OK fail, so the dialogue must still be visible
        // on the next line. Without the `reject` after it the entry point would not return.
        d.accept();
        EXPECT_TRUE(d.dialog->isVisible());
        d.reject();
    });
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.answer.isEmpty());
    // The text does not end in "#", so the entry point returns before it makes a dialogue, with
    // the status it set to 0 at the start.
    EXPECT_EQ(callMelvane("not a request", [](const ShownDialog& d) { d.accept(); }).status, 0);
}

}  // namespace
