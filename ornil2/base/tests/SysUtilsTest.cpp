/*
 * Checks the system helpers: version answers, library loading, window flags and positions, clock
 * numbers, registry values and the recent files menu. Fakes stand in for the surroundings: a
 * message service that records boxes, a registry held in a map and a menu held in a vector.
 * Several helpers keep settings for the whole process, such as the version, the installation
 * folder and the registry reader, so the tests put them back after use.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <map>

#include "FakeMessageService.h"
#include "ornil2/base/SysUtils.h"

using namespace ornil2;
using ornil2::testing::MessageFixtureScope;

namespace {

TEST(Ornil2SysUtilsTest, VersionAnswers) {
    const std::uint32_t kept = GetWinVersion();
    // The low byte is the major version and the next one the minor, so 0x0106 reads as 6.1; a set
    // top bit means not NT. IsWinVista also accepts later versions, while IsWinXP refuses 6.1.
    SetWinVersion(0x1DB10106);  // 6.1
    EXPECT_TRUE(IsWinVista());
    EXPECT_TRUE(IsWin7());
    EXPECT_FALSE(IsWinXP());
    EXPECT_TRUE(IsWinNT());
    SetWinVersion(0x0A280105);  // 5.1
    EXPECT_TRUE(IsWinXP());
    EXPECT_TRUE(IsWinNT());
    EXPECT_FALSE(IsWinVista());
    EXPECT_FALSE(IsWin7());
    SetWinVersion(0x80000004);
    EXPECT_FALSE(IsWinNT());
    SetWinVersion(kept);
}

TEST(Ornil2SysUtilsTest, ReadWriteModeReturnsThePreviousValue) {
    EXPECT_TRUE(SetNormalReadWriteMode(false));
    EXPECT_FALSE(SetNormalReadWriteMode(false));
    EXPECT_FALSE(IsReadWriteModeNormal());
    // The mode is shared by the process, and the first check above expects it to be normal, also
    // in a repeated run.
    SetNormalReadWriteMode(true);
    EXPECT_EQ(TuneHeap(nullptr), 0);
}

// Finds the file of a library that is surely loadable, by asking which file holds the code of a
// QtCore function. The typed pointer picks one overload of QString::number. Gives an empty text if
// the lookup fails.
std::u16string qtCorePath() {
    Dl_info info{};
    QString (*number)(int, int) = &QString::number;
    if (!dladdr(reinterpret_cast<void*>(number), &info) || !info.dli_fname) return {};
    return QString::fromLocal8Bit(info.dli_fname).toStdU16String();
}

TEST(Ornil2SysUtilsTest, LibrariesLoadOnlyFromTheInstallationFolderOrByAbsolutePath) {
    MessageFixtureScope scope;
    EXPECT_EQ(SysLoadLibrary(u"Missing.so", false), nullptr);
    EXPECT_EQ(LastLibraryError(), kErrorModNotFound);
    EXPECT_TRUE(scope.service.boxes.empty());
    EXPECT_EQ(SysLoadLibrary(u"Missing.so", true), nullptr);
    // Only the call with true shows a box; the silent one above has recorded none.
    ASSERT_EQ(scope.service.boxes.size(), 1u);
    EXPECT_EQ(scope.service.boxes[0].text, u"Missing.so (error 126)");
    EXPECT_EQ(scope.service.boxes[0].style, unsigned(MB_ICONERROR));

    // A name climbing out of the installation folder is never looked for.
    EXPECT_EQ(SysLoadLibrary(u"../../lib/libQt6Core.so.6", false), nullptr);

    QTemporaryDir dir;
    QFile fake(dir.filePath("Fake.so"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    const std::u16string folder = InstallationFolder();
    SetInstallationFolder(dir.path().toStdU16String());
    EXPECT_EQ(SysLoadLibrary(u"Fake.so", false), nullptr);
    // A file that exists but is no library has an error of its own, different from one that is not
    // found.
    EXPECT_EQ(LastLibraryError(), kErrorBadExeFormat);
    // Put back before the next ASSERT can leave the test.
    SetInstallationFolder(folder);

    const std::u16string core = qtCorePath();
    ASSERT_FALSE(core.empty());
    SysLibLoader loader(core.c_str(), true);
    ASSERT_NE(loader.GetInstance(), nullptr);
    const LibraryHandle before = loader.GetInstance();
    // Loading a library that is already loaded gives the same handle, so the loader must end up
    // holding it as before.
    loader.Reload(core.c_str(), true);
    EXPECT_EQ(loader.GetInstance(), before);
    SysLibLoader moved(std::move(loader));
    EXPECT_EQ(moved.GetInstance(), before);
    EXPECT_EQ(loader.GetInstance(), nullptr) << "one owner frees the library";
    moved.Reload(u"Missing.so", false);
    // A failed Reload leaves the loader empty; it does not keep the previous library.
    EXPECT_EQ(moved.GetInstance(), nullptr);
}

TEST(Ornil2SysUtilsTest, WindowFlags) {
    int sibling = 0;
    // Hiding turns into showing only for a pure change of order: size and position both kept and a
    // sibling given. The next two cases each lack one of these and keep their hide flag.
    WindowPosChange zOrder{SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE, &sibling};
    ForbidHideWindow(zOrder);
    EXPECT_EQ(zOrder.flags, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE);
    WindowPosChange hide{SWP_HIDEWINDOW | SWP_NOSIZE, &sibling};
    ForbidHideWindow(hide);
    EXPECT_EQ(hide.flags, SWP_HIDEWINDOW | SWP_NOSIZE);
    WindowPosChange noPlace{SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE, nullptr};
    ForbidHideWindow(noPlace);
    EXPECT_EQ(noPlace.flags & SWP_HIDEWINDOW, SWP_HIDEWINDOW);
    // The first argument is required. The third rules the window out, and so does the second
    // unless the fourth is set.
    EXPECT_FALSE(IsTaskbarWindow(false, false, false, true));
    EXPECT_TRUE(IsTaskbarWindow(true, false, false, false));
    EXPECT_FALSE(IsTaskbarWindow(true, false, true, false));
    EXPECT_FALSE(IsTaskbarWindow(true, true, false, false));
    EXPECT_TRUE(IsTaskbarWindow(true, true, false, true));
}

TEST(Ornil2SysUtilsTest, CascadedWindowsStartOverAtTheScreenEdge) {
    SetCascadeScreen(1024, 768, 22);
    std::vector<TPoint> got;
    // Each window starts 22 further right and down. The seventh, at 154, ends at 754 and still
    // fits into 768; the eighth would end at 776, so the cascade starts again at 22.
    for (int i = 0; i < 9; ++i) got.push_back(GetWindowStartPos(TSize{800, 600}));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[std::size_t(i)], (TPoint{22 * (i + 1), 22 * (i + 1)}));
    EXPECT_EQ(got[7], (TPoint{22, 22})) << "176 + 600 passes the bottom edge";
    EXPECT_EQ(got[8], (TPoint{44, 44}));
}

TEST(Ornil2SysUtilsTest, ClockNumbersIncreaseStrictly) {
    double last = DateAndTimeToDouble();
    bool sawSameMillisecond = false;
    for (int i = 0; i < 50; ++i) {
        const double next = DateAndTimeToDouble();
        EXPECT_GT(next, last);
        // Two calls within one millisecond are kept apart by a step of 100; 50 calls in a row
        // should contain such a pair.
        if (next - last == 100) sawSameMillisecond = true;
        last = next;
    }
    EXPECT_TRUE(sawSameMillisecond);
    EXPECT_GT(RandNumber(), 0);
    EXPECT_NE(DateAndTimeToHash(), 0u);
    EXPECT_EQ(std::u16string(GetStringNoName()), u"Без имени");
}

struct FakeRegistry : RegistryReader {
    std::map<std::u16string, std::vector<std::uint8_t>> values;
    bool Read(const std::u16string&, const std::u16string& subKey, const std::u16string& name,
              std::vector<std::uint8_t>& data, unsigned& type) override {
        // The root key is ignored; a value is found by its sub key and name alone.
        const auto it = values.find(subKey + u"\\" + name);
        if (it == values.end()) return false;
        data = it->second;
        type = 4;
        return true;
    }
};

TEST(Ornil2SysUtilsTest, RegistryValuesComeFromTheInstalledReader) {
    unsigned type = 0;
    EXPECT_EQ(GetRegValue(u"HKCU", u"SOFTWARE\\Vantrel", u"LogPixels", type), nullptr);
    FakeRegistry registry;
    registry.values[u"SOFTWARE\\Vantrel\\LogPixels"] = {96, 0, 0, 0};
    registry.values[u"SOFTWARE\\Vantrel\\Empty"] = {};
    registry.values[u"SOFTWARE\\Vantrel\\Huge"] = std::vector<std::uint8_t>(2000, 1);
    SetRegistryReader(&registry);
    const std::uint8_t* data = GetRegValue(u"HKCU", u"SOFTWARE\\Vantrel", u"LogPixels", type);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 96);
    EXPECT_EQ(type, 4u);
    // An empty value and one of 2000 bytes are both refused with null, like a value that does not
    // exist.
    EXPECT_EQ(GetRegValue(u"HKCU", u"SOFTWARE\\Vantrel", u"Empty", type), nullptr);
    EXPECT_EQ(GetRegValue(u"HKCU", u"SOFTWARE\\Vantrel", u"Huge", type), nullptr);
    // The reader is a local object, so it must be taken out before it goes out of scope.
    SetRegistryReader(nullptr);
}

struct FakeMenu : RecentFileMenu {
    struct Item {
        unsigned command;
        std::u16string text;
    };
    std::vector<Item> items;
    void DeleteCommand(unsigned command) override {
        std::erase_if(items, [command](const Item& i) { return i.command == command; });
    }
    std::u16string CommandText(unsigned command) const override {
        for (const Item& i : items)
            if (i.command == command) return i.text;
        return {};
    }
    void InsertItem(int position, unsigned command, const std::u16string& text) override {
        // A position past the end appends the item.
        items.insert(items.begin() + std::min<std::ptrdiff_t>(position, std::ptrdiff_t(items.size())), {command, text});
    }
    int ItemCount() const override { return int(items.size()); }
};

TEST(Ornil2SysUtilsTest, RecentFilesAreNumberedFromOneToZero) {
    FakeMenu menu;
    menu.items = {{100, u"Открыть"}, {200, u"Последние файлы"}, {300, u"Выход"}};
    RecentFileList list;
    for (int i = 1; i <= 10; ++i) list.entries.push_back(u"/p/plan" + QString::number(i).toStdU16String() + u".vdw");
    // The & has to be doubled in the menu text, or it would mark the next letter as the access
    // key.
    list.entries[1] = u"/p/R&D.vdw";
    unsigned command = 200;
    int index = 1;
    RecentFileCmdUI ui;
    // The placeholder at command 200 gives way to ten entries, so 3 items become 3 - 1 + 10 = 12.
    // They take commands 200 to 209, and command is left at the next free one, 210. The tenth
    // entry gets the digit 0.
    EXPECT_TRUE(UpdateRecentFiles(&menu, &list, command, index, true, &ui, nullptr));
    EXPECT_EQ(list.placeholder, u"Последние файлы");
    ASSERT_EQ(menu.items.size(), 12u);
    EXPECT_EQ(menu.items[1].text, u"&1 /p/plan1.vdw");
    EXPECT_EQ(menu.items[2].text, u"&2 /p/R&&D.vdw");
    EXPECT_EQ(menu.items[10].text, u"&0 /p/plan10.vdw");
    EXPECT_EQ(menu.items[10].command, 209u);
    EXPECT_EQ(command, 210u);
    EXPECT_EQ(index, 10);
    EXPECT_EQ(ui.lastIndex, 12);
    EXPECT_TRUE(ui.enableChanged);

    // An empty list brings back the placeholder and disables the command.
    RecentFileList empty;
    empty.placeholder = u"Последние файлы";
    // Command 200 in the menu is now "&1 /p/plan1.vdw", so the placeholder must come from the list
    // and not be read from the menu again.
    empty.placeholderRemembered = true;
    // A list holding just an empty text counts as empty.
    empty.entries = {u""};
    unsigned first = 200;
    RecentFileCmdUI emptyUi;
    EXPECT_FALSE(UpdateRecentFiles(&menu, &empty, first, index, false, &emptyUi, nullptr));
    EXPECT_FALSE(emptyUi.enabled);
    EXPECT_EQ(emptyUi.text, u"Последние файлы");

    MessageFixtureScope scope;
    int opened = 0;
    // 215 - 200 = 15 lies past the ten entries, so the command is not handled. Command 200 is
    // handled, but its file does not exist, so a box appears and the opener is not called.
    EXPECT_EQ(OpenRecentFile(215, 200, list, [&](const std::u16string&) { ++opened; }), 0);
    EXPECT_EQ(OpenRecentFile(200, 200, list, [&](const std::u16string&) { ++opened; }), 1);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(scope.service.boxes.size(), 1u);
    EXPECT_EQ(scope.service.boxes[0].text, u"Не найден документ\n\"/p/plan1.vdw\"");
}

} // namespace
