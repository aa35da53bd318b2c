// The stand-in classification library through its entry points, loaded like any program loads it.

#include "materials/space/ClassificationLibraryApi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the library's observable behaviour through its C entry points: lists, records, filters,
// changes, validation, text cutting and failed loading. For each test the fixture copies the
// sample data into a temporary folder, names the copy in CLASSIFIER_DATA, opens the library and
// looks up its functions into this table. Keys come back one at a time through a callback without
// arguments, so the record and the collected list are globals that the fixture's two listing
// helpers reset before use. Tests may therefore change the data freely, and compare both what the
// library answers and what it wrote to disk.
struct TLibrary {
    void* handle = nullptr;
    TDllGetKeyList getKeyList = nullptr;
    TDllCreateObject createObject = nullptr;
    TDllCanCreateObject canCreateObject = nullptr;
    TDllDeleteObject deleteObject = nullptr;
    TDllExistsObject existsObject = nullptr;
    TDllReadObject readObject = nullptr;
    TDllSetValue setValue = nullptr;
    TDllReadMember readMember = nullptr;
    TDllExecuteCommand executeCommand = nullptr;
    TDllValidate validate = nullptr;
    TDllGetDesignationAndClassID designation = nullptr;
    TDllGetLibraryInfo libraryInfo = nullptr;
};

std::vector<std::string> g_delivered;
// The library writes a key into this record and then calls Deliver, which takes no argument, so
// the callback can find the key only through a global.
TClassificationKeyRecord g_record;
// Each delivery overwrites the key before it, so the text is copied at once. strnlen keeps the
// read inside the field even if no terminator were there.
void Collect() { g_delivered.emplace_back(g_record.Key, strnlen(g_record.Key, sizeof g_record.Key)); }

class ClassifierLibraryTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so it must cope with a
    // library that was not opened.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        data = dir.filePath(QStringLiteral("data.xml")).toStdString();
        ASSERT_TRUE(QFile::copy(QStringLiteral(CLASSIFIER_SAMPLE), QString::fromStdString(data)));
        // The copy takes over the permissions of the sample, which may be read-only; the
        // damaged-file test opens it for writing.
        QFile::setPermissions(QString::fromStdString(data), QFile::ReadOwner | QFile::WriteOwner);
        ::setenv("CLASSIFIER_DATA", data.c_str(), 1);
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test;
        // RTLD_LOCAL keeps the library's symbols from serving later lookups by others.
        lib.handle = ::dlopen(CLASSIFIER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib.handle, nullptr) << ::dlerror();
        void* entries[12];
        for (int i = 0; i < 12; ++i) {
            entries[i] = ::dlsym(lib.handle, kClassificationEntryPoints[i]);
            ASSERT_NE(entries[i], nullptr) << kClassificationEntryPoints[i];
        }
        // Position decides which function goes where, so these casts must follow the order of
        // kClassificationEntryPoints. The compiler cannot check them: a swapped pair would be
        // called with the wrong signature.
        lib.getKeyList = reinterpret_cast<TDllGetKeyList>(entries[0]);
        lib.createObject = reinterpret_cast<TDllCreateObject>(entries[1]);
        lib.canCreateObject = reinterpret_cast<TDllCanCreateObject>(entries[2]);
        lib.deleteObject = reinterpret_cast<TDllDeleteObject>(entries[3]);
        lib.existsObject = reinterpret_cast<TDllExistsObject>(entries[4]);
        lib.readObject = reinterpret_cast<TDllReadObject>(entries[5]);
        lib.setValue = reinterpret_cast<TDllSetValue>(entries[6]);
        lib.readMember = reinterpret_cast<TDllReadMember>(entries[7]);
        lib.executeCommand = reinterpret_cast<TDllExecuteCommand>(entries[8]);
        lib.validate = reinterpret_cast<TDllValidate>(entries[9]);
        lib.designation = reinterpret_cast<TDllGetDesignationAndClassID>(entries[10]);
        lib.libraryInfo = reinterpret_cast<TDllGetLibraryInfo>(entries[11]);
        // The first call into the library, and so the one that reads the data file; the variable
        // has to be set by now. The filter codes used below belong to this routine.
        lib.executeCommand("SetCurrentRoutine", "DEM", nullptr);
    }
    void TearDown() override {
        ::unsetenv("CLASSIFIER_DATA");
        if (lib.handle) ::dlclose(lib.handle);
    }
    // Collect only appends, so the list is emptied first. The result is a copy, which stays intact
    // when the next listing reuses the global.
    std::vector<std::string> Keys(const char* className) {
        g_delivered.clear();
        g_record.Deliver = &Collect;
        lib.getKeyList(className, &g_record);
        return g_delivered;
    }
    // The role picks what is listed: partsG the child nodes, partsM the leaves of a node,
    // externalProp the values of a leaf.
    std::vector<std::string> Member(const char* className, const char* key, const char* role) {
        g_delivered.clear();
        g_record.Deliver = &Collect;
        lib.readMember(className, key, role, &g_record);
        return g_delivered;
    }
    // Reads the disk and not the library's memory, so a text found here has really been saved.
    QByteArray FileText() const {
        QFile f(QString::fromStdString(data));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Removes the folder when the fixture is destroyed, which is after TearDown has closed the
    // library.
    QTemporaryDir dir;
    std::string data;
    TLibrary lib;
};

TEST_F(ClassifierLibraryTest, KeysRecordsAndMembersOfTheSample) {
    EXPECT_EQ(Keys("ClassificationNode").size(), 10u);
    EXPECT_EQ(Keys("ClassificationLeaf").size(), 21u);
    EXPECT_EQ(Keys("ExternalPropDefCategory"), (std::vector<std::string>{"C1", "C2", "C3"}));
    // Values are not listed by class; they are reached through the externalProp member of a leaf.
    EXPECT_TRUE(Keys("ExternalProp").empty());
    EXPECT_EQ(Member("ClassificationNode", "N1", "partsG"), (std::vector<std::string>{"N11", "N12", "N13"}));
    EXPECT_EQ(Member("ClassificationNode", "N11", "partsM"), (std::vector<std::string>{"L1", "L2", "L3", "L4"}));

    TClassificationNodeRecord node{};
    lib.readObject("ClassificationNode", "N11", &node);
    EXPECT_STREQ(node.Name, "Стали качественные конструкционные");
    EXPECT_STREQ(node.ParentKey, "N1");
    TClassificationLeafRecord leaf{};
    lib.readObject("ClassificationLeaf", "L2", &leaf);
    EXPECT_STREQ(leaf.Code, "M1050-20");
    EXPECT_STREQ(leaf.Designation, "Сталь 20");
    EXPECT_STREQ(leaf.ParentKey, "N11");
    EXPECT_STREQ(leaf.ClassId, "MATERIAL");
    TClassificationPropDefRecord definition{};
    lib.readObject("ExternalPropDef", "D1", &definition);
    EXPECT_STREQ(definition.Name, "Плотность");
    EXPECT_EQ(definition.PropType, 0);
    EXPECT_EQ(definition.Options, 2);
    EXPECT_STREQ(definition.CategoryKey, "C1");

    // The leaf's own values, then the ones it inherits from the nodes above it.
    const std::vector<std::string> props = Member("ClassificationLeaf", "L2", "externalProp");
    ASSERT_EQ(props.size(), 4u);
    TClassificationPropRecord value{};
    lib.readObject("ExternalProp", props[0].c_str(), &value);
    EXPECT_STREQ(value.Value, "7859");
    EXPECT_STREQ(value.LeafKey, "L2");
    EXPECT_STREQ(value.InheritedFromKey, "");
    TClassificationPropRecord inherited{};
    lib.readObject("ExternalProp", props[2].c_str(), &inherited);
    EXPECT_STREQ(inherited.Value, "Сталь");
    EXPECT_STREQ(inherited.InheritedFromKey, "N1");
    // The value is stored at node N1, but its key has the form "<node value key>@L2", and the part
    // after the @ is reported as the leaf.
    EXPECT_STREQ(inherited.LeafKey, "L2");
    EXPECT_STREQ(inherited.EnumValueKey, "E1");
    // The class name is ignored by this call, so null will do. The key of an inherited value
    // counts as existing although no value is stored under it.
    EXPECT_TRUE(lib.existsObject(nullptr, props[2].c_str()));
    EXPECT_TRUE(lib.existsObject(nullptr, "L2"));
    EXPECT_FALSE(lib.existsObject(nullptr, "L999"));
    // An empty key means "no parent" for a root node, but it names no object.
    EXPECT_FALSE(lib.existsObject(nullptr, ""));

    char info[256];
    lib.libraryInfo(info);
    EXPECT_STREQ(info, "Демонстрационный классификатор");
    // Unknown objects leave the record as it was prepared.
    TClassificationNodeRecord missing{};
    std::strcpy(missing.Name, "kept");
    lib.readObject("ClassificationNode", "N999", &missing);
    EXPECT_STREQ(missing.Name, "kept");
}

TEST_F(ClassifierLibraryTest, FiltersOfTheRoutineNarrowTheLeaves) {
    EXPECT_TRUE(lib.executeCommand("SetFilterOn", "INS", nullptr));
    EXPECT_EQ(Keys("ClassificationLeaf").size(), 6u);
    // Filters narrow the members of a node as well as the full list.
    EXPECT_TRUE(Member("ClassificationNode", "N11", "partsM").empty());
    EXPECT_TRUE(lib.executeCommand("SetFilterOff", "INS", nullptr));
    EXPECT_EQ(Keys("ClassificationLeaf").size(), 21u);
    // INS is off again by now; with both on, the leaves of both class ids would be listed.
    EXPECT_TRUE(lib.executeCommand("SetFilterOn", "MAT", nullptr));
    EXPECT_EQ(Keys("ClassificationLeaf").size(), 15u);
    // A new routine starts with every filter off.
    EXPECT_TRUE(lib.executeCommand("SetCurrentRoutine", "DEM", nullptr));
    EXPECT_EQ(Keys("ClassificationLeaf").size(), 21u);
    EXPECT_FALSE(lib.executeCommand("Unknown", "", nullptr));
}

TEST_F(ClassifierLibraryTest, ChangesAreWrittenToTheFileAndReadBack) {
    EXPECT_TRUE(lib.canCreateObject("ClassificationNode", ""));
    EXPECT_TRUE(lib.canCreateObject("ClassificationLeaf", "N11"));
    EXPECT_FALSE(lib.canCreateObject("ClassificationLeaf", ""));
    EXPECT_FALSE(lib.canCreateObject("ClassificationLeaf", "N999"));
    char key[256];
    lib.createObject("ClassificationNode", "N3", key);
    ASSERT_STRNE(key, "");
    lib.setValue("ClassificationNode", key, "Шестигранник");
    EXPECT_TRUE(FileText().contains("Шестигранник"));
    char leafKey[256];
    lib.createObject("ClassificationLeaf", key, leafKey);
    EXPECT_EQ(Member("ClassificationNode", key, "partsM"), std::vector<std::string>{leafKey});
    // The buffer still holds the key of the leaf just made. A refused creation empties it, so the
    // caller cannot take the old key for a new one.
    lib.createObject("ClassificationLeaf", "N999", leafKey);
    EXPECT_STREQ(leafKey, "");

    // Writing an inherited value gives the leaf its own; the node keeps its value.
    const std::vector<std::string> props = Member("ClassificationLeaf", "L1", "externalProp");
    const std::string inheritedKey = props.back();
    lib.setValue("ExternalProp", inheritedKey.c_str(), "0");
    TClassificationPropRecord own{};
    // The same key is still valid after the write, but now leads to the leaf's own value, hence
    // the empty InheritedFromKey.
    lib.readObject("ExternalProp", inheritedKey.c_str(), &own);
    EXPECT_STREQ(own.Value, "0");
    EXPECT_STREQ(own.InheritedFromKey, "");
    const std::vector<std::string> sibling = Member("ClassificationLeaf", "L2", "externalProp");
    TClassificationPropRecord still{};
    lib.readObject("ExternalProp", sibling.back().c_str(), &still);
    EXPECT_STREQ(still.Value, "1");

    // A designation that names a value follows it.
    TClassificationLeafRecord circle{};
    lib.designation("L16", &circle);
    EXPECT_STREQ(circle.Designation, "Круг 20 ГОСТ 2590-2006 / Сталь 20 ГОСТ 1050-2013");
    EXPECT_STREQ(circle.ClassId, "SORTAMENTEX");
    // The first value of L16 fills {D} in its designation. Setting it to 22 changes "Круг 20" to
    // "Круг 22", while the 20 in the steel's name stays.
    lib.setValue("ExternalProp", Member("ClassificationLeaf", "L16", "externalProp").front().c_str(), "22");
    lib.designation("L16", &circle);
    EXPECT_STREQ(circle.Designation, "Круг 22 ГОСТ 2590-2006 / Сталь 20 ГОСТ 1050-2013");

    // A node goes with everything below it.
    lib.deleteObject("ClassificationNode", key);
    EXPECT_FALSE(lib.existsObject(nullptr, key));
    EXPECT_FALSE(lib.existsObject(nullptr, leafKey));
    EXPECT_FALSE(FileText().contains("Шестигранник"));
    // The placeholder is still in the file: values are filled in when a designation is read, not
    // when it is stored.
    EXPECT_TRUE(FileText().contains("Круг {D} ГОСТ 2590-2006"));
    // No temporary file is left beside the data.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.xml")});
}

TEST_F(ClassifierLibraryTest, ValidationAnswersTheConstraintsText) {
    const std::vector<std::string> props = Member("ClassificationLeaf", "L2", "externalProp");
    const char* constraints = nullptr;
    // A space between digits is refused, while the comma below is accepted as the decimal
    // separator.
    EXPECT_TRUE(lib.validate("", props[0].c_str(), "7 850,5", &constraints) == 0);
    ASSERT_NE(constraints, nullptr);
    EXPECT_STREQ(constraints, "Плотность задается числом от 500 до 25000 кг/м3");
    // The pointer is written only on a refusal, so it is reset to show that a valid value leaves
    // it alone.
    constraints = nullptr;
    EXPECT_TRUE(lib.validate("", props[0].c_str(), "7850,5", &constraints));
    EXPECT_EQ(constraints, nullptr);
    EXPECT_FALSE(lib.validate("", props[0].c_str(), "30000", &constraints));
    EXPECT_FALSE(lib.validate("", props[1].c_str(), std::string(21, 'x').c_str(), &constraints));
    EXPECT_STREQ(constraints, "Не более 20 символов");
    // 17 characters but 32 bytes in UTF-8: the limit of 20 counts characters, or this text would
    // be refused.
    EXPECT_TRUE(lib.validate("", props[1].c_str(), "Не более двадцати", &constraints));
    // No such value: nothing to refuse.
    EXPECT_TRUE(lib.validate("", "V999", "x", nullptr));
}

TEST_F(ClassifierLibraryTest, LongTextsAreCutBeforeACharacterThatDoesNotFit) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "ж";  // 400 bytes
    lib.setValue("ClassificationNode", "N1", text.c_str());
    TClassificationNodeRecord node{};
    lib.readObject("ClassificationNode", "N1", &node);
    // The field holds 255 bytes and the terminator. Each letter takes two bytes, so a cut at 255
    // would split the 128th letter; the library steps back to 254, which is 127 whole letters.
    EXPECT_EQ(std::strlen(node.Name), 254u);
    EXPECT_EQ(std::string(node.Name), text.substr(0, 254));
}

TEST_F(ClassifierLibraryTest, AMissingOrDamagedDataFileGivesNoData) {
    QFile f(QString::fromStdString(data));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<classifier><nodes><node key=");
    f.close();
    // SetUp has already loaded the good data, and the library looks at its files again only when
    // the variables change. Pointing it at a missing file and back makes it read the damaged one;
    // without this detour it would go on answering from memory.
    const std::string other = data + ".other";
    ::setenv("CLASSIFIER_DATA", other.c_str(), 1);
    EXPECT_TRUE(Keys("ClassificationNode").empty());
    ::setenv("CLASSIFIER_DATA", data.c_str(), 1);
    EXPECT_TRUE(Keys("ClassificationNode").empty());
    EXPECT_FALSE(lib.existsObject(nullptr, "N1"));
}

}  // namespace
