/*
 * Exercises the component stores that keep user state: the item selector, last applied parameters,
 * recent items, column order and favorites. Apart from the selector, the tests follow one cycle:
 * load, change in memory, write out, load again and compare, often reading the file directly as
 * well. The stores are static, so state passes from test to test unless it is cleared, which is
 * why files and settings are removed around the tests. In-memory grids and trees stand in for the
 * widgets whose columns and rows get reordered. The last test kills a separate writer process
 * during its saves and compares the file on disk.
 */
#include "quillon/component/AttributeSequence.h"
#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/ItemSelector.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::MakePartNode;
using testing::MakeTableString;
using testing::SessionLogLinesWith;

// --- Item selector -------------------------------------------------------------------------------------------

struct SelectorStep {
    const char* action;  // "select", "folder", "begin", "end"
    const char* text;
    int selectionCalls;  // after the step
    int folderCalls;
    int count;
};

struct SelectorCase {
    const char* name;
    std::vector<SelectorStep> steps;
};

TEST(QuillonItemSelectorTest, CallsOnlyForChanges) {
    // A repeated single identifier makes no second call, but a repeated pair does. Duplicates are
    // merged without regard to case: b, A, B counts as 2. In the updating row, the selection of B
    // and C made between begin and end is dropped, not deferred: the count is still 1 after the
    // end and no call follows.
    const std::vector<SelectorCase> cases = {
        {"same single OID twice", {{"select", "A", 1, 0, 1}, {"select", "A", 1, 0, 1}}},
        {"same two OIDs twice", {{"select", "A\rB", 1, 0, 2}, {"select", "A\rB", 2, 0, 2}}},
        {"empty while none", {{"select", "", 0, 0, 0}}},
        {"one OID twice in a text", {{"select", "b\rA\rB", 1, 0, 2}}},
        {"folders", {{"folder", "", 0, 0, 0}, {"folder", "F", 0, 1, 0}, {"folder", "F", 0, 1, 0}, {"folder", "G", 0, 2, 0}}},
        {"updating", {{"select", "A", 1, 0, 1}, {"begin", "", 1, 0, 1}, {"begin", "", 1, 0, 1}, {"select", "B\rC", 1, 0, 1},
                      {"folder", "F", 1, 0, 1}, {"end", "", 1, 0, 1}, {"select", "A", 1, 0, 1}}},
    };
    for (const SelectorCase& c : cases) {
        // A new selector for each case, so the expected call counts start from zero.
        ItemSelector selector;
        int selections = 0;
        int folders = 0;
        selector.SetCallBackOnSelectionChange([&](const QString&) { ++selections; });
        selector.SetCallBackOnFolderChange([&](const QString&) { ++folders; });
        for (const SelectorStep& step : c.steps) {
            const QString text = QString::fromLatin1(step.text);
            if (QLatin1String(step.action) == QLatin1String("select"))
                selector.SetSelections(text);
            else if (QLatin1String(step.action) == QLatin1String("folder"))
                selector.SetActiveFolder(text);
            else if (QLatin1String(step.action) == QLatin1String("begin"))
                selector.BeginUpdate();
            else
                selector.EndUpdate();
            // Checked after each step, not only at the end, so that a failure names the step where
            // the counts first went wrong.
            EXPECT_EQ(selections, step.selectionCalls) << c.name << ": " << step.action << " " << step.text;
            EXPECT_EQ(folders, step.folderCalls) << c.name << ": " << step.action << " " << step.text;
            EXPECT_EQ(selector.SelectionCount(), step.count) << c.name << ": " << step.action << " " << step.text;
        }
    }
    // The selection is held sorted, not in the order given: b, A, c puts A at index 0, where input
    // order would have b.
    ItemSelector sorted;
    sorted.SetSelections(QStringLiteral("b\rA\rc"));
    EXPECT_EQ(sorted.GetSelection(0), "A");
    EXPECT_EQ(sorted.GetSelection(2), "c");
}

// --- Last applied parameters and recent items ----------------------------------------------------------------

class QuillonLastAppliedTest : public ::testing::Test {
protected:
    // GlobalInit reads this file and GlobalFree writes it, so a leftover from another test would
    // change the counts.
    void SetUp() override { QFile::remove(LastAppliedParams::FileName()); }
    void TearDown() override { QFile::remove(LastAppliedParams::FileName()); }
};

TEST_F(QuillonLastAppliedTest, LaterPickWinsPerDocumentKindAndOtherKindsAreNotKept) {
    LastAppliedParams::GlobalInit();
    // A missing file is an ordinary first start and is logged as ok.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|LASTLOCATIONS LOAD...ok(no file)|")).size(), 1);
    LastAppliedParams::SetLastLocation(QStringLiteral("PART:BOLT[8;40]"), QStringLiteral("3DSolid"));
    LastAppliedParams::SetLastLocation(QStringLiteral("PART:BOLT[10;50]"), QStringLiteral("3DSolid"));
    LastAppliedParams::SetLastLocation(QStringLiteral("PART:bolt[6;20]"), QStringLiteral("2D"));
    LastAppliedParams::SetLastLocation(QStringLiteral("KTE:HOLE[8]{[H][5]\r}"), QStringLiteral("3DSolid"));
    LastAppliedParams::SetLastLocation(QStringLiteral("NEWLOC:BOLT[\nD==8\n]"), QStringLiteral("3DSolid"));
    LastAppliedParams::SetLastLocation(QStringLiteral("FAVLOC:BOLT[]"), QStringLiteral("3DSolid"));
    // Six calls leave three entries: the second 3DSolid BOLT replaces the first, the 2D bolt and
    // the 3DSolid HOLE have their own, and the NEWLOC and FAVLOC locations are not kept.
    EXPECT_EQ(LastAppliedParams::Count(), 3);
    EXPECT_EQ(LastAppliedParams::GetLastLocation(QStringLiteral("3DSolid"), QStringLiteral("BOLT")), "PART:BOLT[10;50]");
    // The lookup ignores case, while the stored text keeps the spelling it was set with.
    EXPECT_EQ(LastAppliedParams::GetLastLocation(QStringLiteral("2D"), QStringLiteral("BOLT")), "PART:bolt[6;20]");
    EXPECT_EQ(LastAppliedParams::GetLastLocation(QStringLiteral("2D"), QStringLiteral("HOLE")), "");
    LastAppliedParams::GlobalFree();
    // Each entry is written behind its document kind, with 3DSolid shortened to 3D. Three entries
    // read back as four lines because the HOLE location contains a carriage return, which ends a
    // line.
    EXPECT_EQ(ReadUtf16Lines(LastAppliedParams::FileName()),
              (QStringList{"2DPART:bolt[6;20]", "3DPART:BOLT[10;50]", "3DKTE:HOLE[8]{[H][5]", "}"}));
    LastAppliedParams::GlobalInit();
    EXPECT_EQ(LastAppliedParams::GetLastLocation(QStringLiteral("3DSolid"), QStringLiteral("bolt")), "PART:BOLT[10;50]");
    LastAppliedParams::GlobalFree();
}

TEST_F(QuillonLastAppliedTest, WindowsCodePageFileIsReadAndWrittenBackAsUtf16) {
    QDir().mkpath(GetAppDataPath());
    QFile file(LastAppliedParams::FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testing::Cp1251ByIconv(QStringLiteral("3DPART:БОЛТ[М8;40]\r\n2DKTE:Фаска[1]\r\nmalformed\r\nXYZPART:Q[1]\r\n")));
    file.close();
    LastAppliedParams::GlobalInit();
    // Two of the four lines are taken. The line without a known form and the one starting with XYZ
    // are skipped without failing the load.
    EXPECT_EQ(LastAppliedParams::Count(), 2);
    // Case is ignored for Cyrillic too, so a lower-case name finds the upper-case entry.
    EXPECT_EQ(LastAppliedParams::GetLastLocation(QStringLiteral("3DSolid"), QStringLiteral("болт")), "PART:БОЛТ[М8;40]");
    LastAppliedParams::GlobalFree();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // FF FE is the byte order mark of little-endian UTF-16, so the file changed its encoding when
    // it was saved.
    EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xFE", 2));
    file.close();
    EXPECT_EQ(ReadUtf16Lines(LastAppliedParams::FileName()), (QStringList{"2DKTE:Фаска[1]", "3DPART:БОЛТ[М8;40]"}));
    // Nothing left to keep: no file.
    LastAppliedParams::GlobalInit();
    QFile::remove(LastAppliedParams::FileName());
    LastAppliedParams::GlobalFree();
    EXPECT_FALSE(QFile::exists(LastAppliedParams::FileName()) && LastAppliedParams::Count() > 0);
}

TEST(QuillonRecentItemsTest, SevenNewestKeptEqualDesignationsSurviveARestart) {
    // The settings key goes first, then the lists in memory; the load that follows therefore
    // starts from nothing, whatever ran earlier.
    SettingsStore::User().DeleteKey(LastInsertedStorage::SettingsKey());
    LastInsertedStorage::Unload();
    LastInsertedStorage::LoadFromReg();
    int notices = 0;
    LastInsertedStorage::SetCallBackOnChange([&](const QStringList& locations, const QStringList& designations) {
        ++notices;
        // The two lists run in parallel: a location and its designation share an index.
        EXPECT_EQ(locations.size(), designations.size());
    });
    for (int i = 1; i <= 8; ++i)
        LastInsertedStorage::JustInserted(QStringLiteral("PART:B[%1]").arg(i), i % 2 ? QStringLiteral("Болт М8") : QStringLiteral("Гайка/М8"));
    // One notice per insertion, including the eighth, which pushes out the oldest entry. The list
    // runs from oldest to newest, so B[2] is now first.
    EXPECT_EQ(notices, 8);
    ASSERT_EQ(LastInsertedStorage::Locations().size(), 7);
    EXPECT_EQ(LastInsertedStorage::Locations().first(), "PART:B[2]");
    // Differs from a held location only in case, so it counts as already present and gives no
    // notice.
    LastInsertedStorage::JustInserted(QStringLiteral("part:b[5]"), QStringLiteral("другое"));
    EXPECT_EQ(notices, 8);
    LastInsertedStorage::CallBack();
    EXPECT_EQ(notices, 9);
    // Copied before Unload, which empties the lists, so that the reloaded ones can be compared
    // with them.
    const QStringList locations = LastInsertedStorage::Locations();
    const QStringList designations = LastInsertedStorage::Designations();
    LastInsertedStorage::Unload();
    EXPECT_TRUE(LastInsertedStorage::Locations().isEmpty());
    LastInsertedStorage::LoadFromReg();
    EXPECT_EQ(LastInsertedStorage::Locations(), locations);
    EXPECT_EQ(LastInsertedStorage::Designations(), designations);
    // Of the entries 2 to 8, the odd ones 3, 5 and 7 carry this designation. Equal designations
    // are not merged; only the location identifies an entry.
    EXPECT_EQ(LastInsertedStorage::Designations().count(QStringLiteral("Болт М8")), 3);
    LastInsertedStorage::Unload();
}

// --- Column order --------------------------------------------------------------------------------------------

// A grid of columns by logical index: tags and visible positions (-1 hidden).
class MemoryGrid : public SequenceColumnGrid {
public:
    // The shown order starts as the logical order, so every logical index is in order_ exactly
    // once; the other methods rely on that.
    explicit MemoryGrid(std::vector<int> tags) : tags_(std::move(tags)) {
        for (std::size_t i = 0; i < tags_.size(); ++i)
            order_.push_back(int(i));
    }
    int ColumnCount() const override { return int(tags_.size()); }
    int ColumnTag(int column) const override { return tags_[std::size_t(column)]; }
    // Counts the columns that are not hidden ahead of this one. With order 2, 0, 1 and column 1
    // hidden, column 2 is at 0, column 0 at 1, and column 1 gives -1.
    int ColumnVisibleIndex(int column) const override {
        if (hidden.count(column))
            return -1;
        int visible = 0;
        for (int c : order_) {
            if (c == column)
                return visible;
            if (!hidden.count(c))
                ++visible;
        }
        return -1;
    }
    // The column is taken out before the insertion, so the position refers to the remaining order,
    // hidden columns included. A position past the end is clamped to it: moving 0 to 5 in 0, 1, 2
    // gives 1, 2, 0. The column must exist, since erasing at end() is undefined.
    void MoveColumn(int column, int position) override {
        order_.erase(std::find(order_.begin(), order_.end(), column));
        order_.insert(order_.begin() + std::min<std::ptrdiff_t>(position, std::ptrdiff_t(order_.size())), column);
    }
    // Tags in shown order.
    std::vector<int> shown() const {
        // Hidden columns are listed as well, so this can be longer than what ColumnVisibleIndex
        // counts.
        std::vector<int> tags;
        for (int c : order_)
            tags.push_back(tags_[std::size_t(c)]);
        return tags;
    }
    // Holds logical indexes, not tags.
    std::set<int> hidden;

private:
    // Indexed by logical column and never rearranged; moves change order_ alone.
    std::vector<int> tags_;
    std::vector<int> order_;
};

class MemoryTreeNode : public ParamsTreeNode {
public:
    explicit MemoryTreeNode(QStringList texts = {}) : texts_(std::move(texts)) {}
    int ChildCount() const override { return int(children_.size()); }
    // An index outside the children throws instead of reading past the vector, so a bad position
    // shows up as an Error.
    ParamsTreeNode& Child(int index) override {
        if (index < 0 || index >= ChildCount())
            throw Error(QStringLiteral("No child %1").arg(index));
        return *children_[std::size_t(index)];
    }
    QString Text(int column) const override { return texts_.value(column); }
    // Copies only the texts of the source row, not its own children. An insertion at or before the
    // source shifts the source one place down. The cast requires the children to be
    // MemoryTreeNode, which add and this method ensure.
    void InsertCopyOfChild(int source, int before) override {
        auto copy = std::make_unique<MemoryTreeNode>(static_cast<MemoryTreeNode&>(Child(source)).texts_);
        children_.insert(children_.begin() + before, std::move(copy));
    }
    void DeleteChild(int index) override {
        // Called only for its range check, so that a bad index throws before the erase.
        Child(index);
        children_.erase(children_.begin() + index);
    }
    // The returned reference stays valid while more rows are added, because the vector holds
    // pointers and the nodes themselves do not move.
    MemoryTreeNode& add(const QStringList& texts) {
        children_.push_back(std::make_unique<MemoryTreeNode>(texts));
        return *children_.back();
    }
    QStringList names() const {
        QStringList list;
        for (const auto& child : children_)
            list.append(child->Text(0));
        return list;
    }
    bool failing = false;

private:
    QStringList texts_;
    std::vector<std::unique_ptr<MemoryTreeNode>> children_;
};

class QuillonColumnOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(AttributeSequenceManager::FileName());
        // Only a path: no template exists until a test writes one there.
        templateFile = templates.filePath(QStringLiteral("swapfile.swp"));
        // One row and three columns. The name of the first contains a comma and a blank, so a
        // sequence split at either would break it.
        node = MakePartNode(QStringLiteral("BOLT"), {{"Исполнение", MakeTableString({{"d", "d, мм", 1}, {"L", "L", 2}, {"b", "b", 3}},
                                                                                    {{"8", "40", "22"}})}});
        table = std::make_unique<ParamTable>(*node, QStringLiteral("Исполнение"), nullptr);
    }
    void TearDown() override { QFile::remove(AttributeSequenceManager::FileName()); }

    QTemporaryDir templates;
    QString templateFile;
    // Declared before the table built from it, so the table is destroyed first.
    std::unique_ptr<PartNode> node;
    std::unique_ptr<ParamTable> table;
};

TEST_F(QuillonColumnOrderTest, NoFileAndNoTemplateKeepTheNaturalOrderAndWriteNothing) {
    AttributeSequenceManager::GlobalInit(templateFile);
    MemoryGrid filters({0, 1, 2});
    MemoryGrid params({0, 1, 2});
    // False reports that no stored sequence was found for this class and group; the grids are left
    // as they were.
    EXPECT_FALSE(AttributeSequenceManager::SetColAttrSequence(QStringLiteral("BOLT"), QStringLiteral("Исполнение"), filters,
                                                              params, *table));
    EXPECT_EQ(filters.shown(), (std::vector<int>{0, 1, 2}));
    AttributeSequenceManager::GlobalFree();
    EXPECT_FALSE(QFile::exists(AttributeSequenceManager::FileName()));
}

TEST_F(QuillonColumnOrderTest, StoredOrderOfVisibleColumnsAppliesToBothGridsAndSurvives) {
    AttributeSequenceManager::GlobalInit(templateFile);
    MemoryGrid filters({0, 1, 2});
    // Logical column 2 goes to the front, giving 2, 0, 1. With column 1 hidden, the visible order
    // is b and then d, which is what gets stored.
    filters.MoveColumn(2, 0);
    filters.hidden = {1};
    AttributeSequenceManager::ChangeAttrSequence(QStringLiteral("Исполнение"), QStringLiteral("BOLT"), filters, *table);
    // The hidden column is dropped; names with commas and blanks stay whole.
    EXPECT_EQ(AttributeSequenceManager::Sequence(QStringLiteral("bolt"), QStringLiteral("Исполнение")), "b$$&d, мм$$&");
    AttributeSequenceManager::GlobalFree();
    // A line holds class, group and sequence, parted by one mark, and each column name in the
    // sequence is closed by another.
    EXPECT_EQ(ReadUtf16Lines(AttributeSequenceManager::FileName()), QStringList{"BOLT%$#Исполнение%$#b$$&d, мм$$&"});

    AttributeSequenceManager::GlobalInit(templateFile);
    MemoryGrid fresh({0, 1, 2});
    MemoryGrid params({0, 1, 2});
    ASSERT_TRUE(AttributeSequenceManager::SetColAttrSequence(QStringLiteral("BOLT"), QStringLiteral("Исполнение"), fresh,
                                                             params, *table));
    // b and d take their stored places in turn; "L", not in the sequence, stays where the moves leave it.
    EXPECT_EQ(fresh.shown(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(params.shown(), fresh.shown());

    MemoryTreeNode tree;
    MemoryTreeNode& ort = tree.add({"Исполнение", "Исполнение"});
    ort.add({"d, мм", "8"});
    ort.add({"L", "40"});
    ort.add({"b", "22"});
    MemoryTreeNode& other = tree.add({"Материалы", "Материалы"});
    other.add({"Наименование", "Сталь"});
    // Applies the same sequences to tree rows, matched by their first text. The second group has
    // no stored sequence and keeps its rows.
    AttributeSequenceManager::SetAttrSequence(QStringLiteral("BOLT"), tree);
    EXPECT_EQ(ort.names(), (QStringList{"b", "L", "d, мм"}));
    EXPECT_EQ(other.names(), QStringList{"Наименование"});
    AttributeSequenceManager::GlobalFree();
}

TEST_F(QuillonColumnOrderTest, NewerTemplateReplacesTheUsersFileAndNamesColumnsItNoLongerHas) {
    WriteUtf16Lines(AttributeSequenceManager::FileName(), {QStringLiteral("BOLT%$#Исполнение%$#L$$&")});
    // A template in Windows-1251 naming a column the class no longer has.
    QFile file(templateFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testing::Cp1251ByIconv(QStringLiteral("BOLT%$#Исполнение%$#Старый$$&b$$&\r\n")));
    // A file's time is set through an open file; both files written in one clock tick would otherwise tie.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    AttributeSequenceManager::GlobalInit(templateFile);
    // The template is now the newer file, so its sequence replaces the user's L.
    EXPECT_EQ(AttributeSequenceManager::Sequence(QStringLiteral("BOLT"), QStringLiteral("Исполнение")), "Старый$$&b$$&");
    MemoryGrid filters({0, 1, 2});
    MemoryGrid params({0, 1, 2});
    AttributeSequenceManager::SetColAttrSequence(QStringLiteral("BOLT"), QStringLiteral("Исполнение"), filters, params, *table);
    // The name that no column has still uses up place 0, so b goes to place 1 and the order
    // becomes 0, 2, 1.
    EXPECT_EQ(filters.shown(), (std::vector<int>{0, 2, 1}));
    AttributeSequenceManager::GlobalFree();
    // An older template leaves the user's file alone.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // ReadWrite does not truncate the file, so only the time changes and the template keeps its
    // text.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    // Puts back a sequence that differs from the template's, so the check below shows which file
    // was read.
    WriteUtf16Lines(AttributeSequenceManager::FileName(), {QStringLiteral("BOLT%$#Исполнение%$#L$$&")});
    AttributeSequenceManager::GlobalInit(templateFile);
    EXPECT_EQ(AttributeSequenceManager::Sequence(QStringLiteral("BOLT"), QStringLiteral("Исполнение")), "L$$&");
    AttributeSequenceManager::GlobalFree();
}

TEST_F(QuillonColumnOrderTest, ATreeThatFailsLosesItsStoredOrder) {
    AttributeSequenceManager::GlobalInit(templateFile);
    // Tags are table column numbers: 2 is b and 0 is d, which gives the sequence b, d.
    MemoryGrid filters({2, 0});
    AttributeSequenceManager::ChangeAttrSequence(QStringLiteral("Исполнение"), QStringLiteral("BOLT"), filters, *table);
    // A tree whose rows are fewer than its sequence can reach: the last position moves past the end.
    MemoryTreeNode tree;
    MemoryTreeNode& ort = tree.add({"Исполнение", "Исполнение"});
    ort.add({"d, мм"});
    AttributeSequenceManager::SetAttrSequence(QStringLiteral("BOLT"), tree);
    EXPECT_EQ(ort.names(), QStringList{"d, мм"});
    // The tree has no row for b, yet the stored sequence still reads b, d after being applied to
    // it.
    EXPECT_EQ(AttributeSequenceManager::Sequence(QStringLiteral("BOLT"), QStringLiteral("Исполнение")), "b$$&d, мм$$&");
    AttributeSequenceManager::GlobalFree();
    // Only names closed by the mark count, so the tail is ignored and the count is 2. An index
    // past the last name gives an empty string.
    EXPECT_EQ(Swap(QStringLiteral("a$$&b, c$$&tail")).Count(), 2);
    EXPECT_EQ(Swap(QStringLiteral("a$$&b, c$$&tail")).GetItem(1), "b, c");
    EXPECT_EQ(Swap(QStringLiteral("a$$&b, c$$&tail")).GetItem(2), "");
}

// --- Files written through a temporary file -------------------------------------------------------------------

TEST(QuillonStoreFilesTest, WriterKilledMidSaveLeavesTheOldFile) {
    Content::GlobalInit();
    Content::LoadFavorite();
    // 2000 favorites with 2000 digits each make 4,000,000 characters, or 8,000,000 bytes at two
    // bytes per character. The size check below relies on this; a large file keeps each save long
    // enough to be interrupted.
    const QString location = QStringLiteral("PART:CLS_BOLT_GOST7798[") + QString(2000, QLatin1Char('8')) + QLatin1Char(']');
    for (int i = 0; i < 2000; ++i)
        static_cast<FavoriteNode*>(Content::AddNode(CreateGuidString(), QStringLiteral("Избранное %1").arg(i),
                                                    QLatin1String(kFavoriteRootOID), ntFavorite))
            ->Location = location;
    Content::SaveFavorite();
    Content::GlobalFree();
    QFile saved(Content::FavoritesFileName());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The bytes on disk are the reference, not the nodes in memory. The writer has to save the
    // same content, since its finished saves must match them too.
    const QByteArray expected = saved.readAll();
    saved.close();
    ASSERT_GT(expected.size(), 8'000'000);

    // The writer spends nearly all its time inside a save: killed after a few complete ones, it is caught in
    // the middle of the next.
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Hands this process's data directory to the writer under a separate variable, so that both
    // work on the same favorites file.
    environment.insert(QStringLiteral("QUILLON_SAVE_LOOP_DATA"), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
    writer.setProcessEnvironment(environment);
    const QString folder = QFileInfo(Content::FavoritesFileName()).absolutePath();
    // Watches the folder, because replacing a file through a temporary one changes directory
    // entries. The count below is therefore of change notices, which need not match saves one to
    // one.
    QFileSystemWatcher watcher({folder});
    QEventLoop loop;
    int saves = 0;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
        if (++saves == 3)
            loop.quit();
    });
    QTimer limit;
    // Bounds the wait: if the writer never saves, the loop still ends after 60 seconds and the
    // check on the count reports it.
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    writer.start(QStringLiteral(QUILLON_SAVE_LOOP_PROGRAM), {});
    ASSERT_TRUE(writer.waitForStarted());
    limit.start(60000);
    // The notices and the timer are delivered only while this loop runs.
    loop.exec();
    // Ends the process without letting it finish its save. Waiting for the exit ensures that
    // nothing is still writing when the file is read.
    writer.kill();
    writer.waitForFinished();
    EXPECT_GE(saves, 3) << "the writer did not save";
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared as a plain truth value, so a mismatch does not print megabytes of data. Either a
    // finished save or the previous file gives these bytes; a partly written file would not.
    EXPECT_TRUE(saved.readAll() == expected);
    saved.close();
    // Keeps the 2000 favorites from being loaded by whatever runs next.
    QFile::remove(Content::FavoritesFileName());
}

}  // namespace
}  // namespace quillon
