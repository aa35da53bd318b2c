#pragma once
// The world of style tests: the option tests' private folders and statics, the library started,
// a fresh registry of objects, and every bank and collection container gone afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ornil2/base/options/tests/OptionsFixture.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "ornil2/drawing/styles/StyleLibrary.h"
#include "ornil2/drawing/styles/TextStyle.h"
#include "ornil2/documents/UniqueFileNames.h"
#include "outside/ornil1/Spool.h"

namespace ornil2::testing {

namespace o1 = outside::ornil1;

// The application object that windows and posted events need, made once.
inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "ornil2_styles_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

class StylesTest : public OptionsTest {
protected:
    void SetUp() override {
        qtApp();
        OptionsTest::SetUp();
        // The option tests take the unique names away after each test; library rewrites need them.
        SetUniqueFileNameService(&GetTempFiles());
        o1::spool::Reg::FlushRegistered();
        WsLibStyle::confirmReplaceFunc_m = nullptr;
    }
    void TearDown() override {
        DropCurveStyleBanks();
        DropTextStylesIniStyle();
        o1::spool::Reg::FlushRegistered();
        WsLibStyle::confirmReplaceFunc_m = nullptr;
        OptionsTest::TearDown();
    }

    // An object written as one pointer at a version, and the bytes.
    static std::vector<std::uint8_t> written(const o1::SpoolBase* obj, std::int32_t version = o1::defaultVersion()) {
        o1::membuf buf;
        {
            o1::spool::Reg::Scope scope;
            o1::writer out(buf, version);
            o1::writeObjectPointer(out, obj);
            EXPECT_TRUE(out.good());
        }
        return buf.bytes();
    }
    // The object read back from such bytes (null and `good` false when the stream failed).
    template <class T>
    static std::unique_ptr<T> readBack(const std::vector<std::uint8_t>& bytes, std::int32_t version = o1::defaultVersion(),
                                       bool* good = nullptr) {
        o1::membuf buf(bytes);
        o1::spool::Reg::Scope scope;
        o1::reader in(buf, version);
        std::unique_ptr<T> obj(o1::readOwnedPointer<T>(in));
        if (good) *good = in.good();
        o1::spool::Reg::DeleteUnclaimed();
        return obj;
    }

    static std::u16string str(const o1::string& s) { return s.u16(); }
    o1::string libraryPath(const QString& name) const { return o1::string(u16(path(name))); }
};

// A user curve style of a pattern, numbered.
inline GrUserCurveStyle* newCurveStyle(const char16_t* name, double number, std::vector<float> lengths = {4, 2}) {
    auto* dash = new GrDashCurveData(true, 1);
    for (std::size_t i = 0; i + 1 < lengths.size(); i += 2) dash->AddPattern(lengths[i], lengths[i + 1]);
    auto* style = new GrUserCurveStyle(name, GrPen(RGB(10, 20, 30), 2, 0.35f, PS_SOLID), dash, false);
    style->SetNumber(number);
    return style;
}

} // namespace ornil2::testing
