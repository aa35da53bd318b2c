// The index database of a catalog of 1,000 classes of 10 attributes each, written through Norvex_SQL as the
// indexer writes it (a transaction per folder and per class, every row looked up before it is inserted) beside
// hand-written prepared inserts of the same rows in one transaction. SQLite file in a temporary folder.

#include "quillon/component/NorvexSQL.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace index_bench {

using quillon::Norvex_SQL;

// These give 1000 / 20 = 50 folders, 50 * 10 = 500 distinct attributes and 1000 * 10 = 10,000
// class-attribute links.
constexpr int kClasses = 1000;
constexpr int kAttributes = 10;
constexpr int kClassesPerFolder = 20;

QString folderCode(int folder) {
    return QStringLiteral("FLD_%1").arg(folder);
}
QString classCode(int cls) {
    return QStringLiteral("CLS_%1").arg(cls);
}
// Attributes are shared by classes of a folder, as the columns of one standard are.
QString attrCode(int cls, int attr) {
    // The integer division gives all classes of a folder the same codes: classes 20 to 39 all
    // yield A_1_3 for attribute 3.
    return QStringLiteral("A_%1_%2").arg(cls / kClassesPerFolder).arg(attr);
}

// Sets up the database for one benchmark run and takes it down again. The connection name is
// fixed, so only one of these may exist at a time; a second would replace the first one's
// connection.
struct IndexFile {
    IndexFile() {
        // SQLite creates a missing database file but not a missing folder, so this comes before
        // the database is used.
        QDir(dir.path()).mkpath(QStringLiteral("DataSets"));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("index_bench"));
        db.setDatabaseName(Norvex_SQL::IndexFilePath(dir.path()));
        Norvex_SQL::SetADOConnection(db);
        Norvex_SQL::CreateNorvex(dir.path());
    }
    ~IndexFile() {
        Norvex_SQL::Done();
        db.close();
        // Qt wants no handle left on a connection when it is removed, so the member is replaced by
        // an empty one first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("index_bench"));
    }
    QTemporaryDir dir;
    QSqlDatabase db;
};

// One iteration commits 1 + 50 + 1000 = 1051 times: once for the root, once per folder and once
// per class. The clearing at its start is timed too, as it is in the hand-written benchmark.
void BM_IndexThroughNorvexSQL(benchmark::State& state) {
    IndexFile file;
    for (auto _ : state) {
        Norvex_SQL::ClearNorvex();
        Norvex_SQL::StartTransaction();
        Norvex_SQL::AddClassificationNode(QStringLiteral("rxFMPack"), QStringLiteral("NULL"), QStringLiteral("Root"), {});
        Norvex_SQL::Commit();
        for (int cls = 0; cls < kClasses; ++cls) {
            // Classes run in order, so the first of every 20 opens the next folder, and that
            // folder is committed before a class names it.
            if (cls % kClassesPerFolder == 0) {
                Norvex_SQL::StartTransaction();
                Norvex_SQL::AddClassificationNode(folderCode(cls / kClassesPerFolder), QStringLiteral("rxFMPack"),
                                                  QStringLiteral("Folder"), QStringLiteral("Folder"));
                Norvex_SQL::Commit();
            }
            Norvex_SQL::StartTransaction();
            Norvex_SQL::DelGMClass(classCode(cls));
            Norvex_SQL::AddClassType(1, QStringLiteral("Type"));
            Norvex_SQL::AddGMClass(1, classCode(cls), QStringLiteral("Class"), QStringLiteral("M2D"), QStringLiteral("M3D"),
                                   folderCode(cls / kClassesPerFolder), QStringLiteral("Pictures/p.jpg"),
                                   QStringLiteral("Description"), 1, 0);
            // This makes 10,000 AddAttribute calls for 500 distinct codes: 19 of the 20 classes in
            // a folder pass codes that its first class already passed.
            for (int attr = 0; attr < kAttributes; ++attr) {
                Norvex_SQL::AddAttrType(attr + 1, QStringLiteral("Type"));
                Norvex_SQL::AddAttribute(attr + 1, attrCode(cls, attr), QStringLiteral("Attribute"), 0, 1);
                Norvex_SQL::AddClassAttribute(classCode(cls), attrCode(cls, attr), 1, attr + 1);
            }
            Norvex_SQL::Commit();
        }
    }
    state.counters["classes"] = kClasses;
}
BENCHMARK(BM_IndexThroughNorvexSQL)->Unit(benchmark::kMillisecond);

// The same rows with prepared inserts and no look-ups, the IDs known in advance, in one transaction.
void BM_HandWrittenPreparedInserts(benchmark::State& state) {
    // The class type and the ten attribute types are entered before the loop, so their cost is not
    // measured here.
    IndexFile file;
    Norvex_SQL::AddClassType(1, QStringLiteral("Type"));
    for (int attr = 0; attr < kAttributes; ++attr)
        Norvex_SQL::AddAttrType(attr + 1, QStringLiteral("Type"));
    for (auto _ : state) {
        Norvex_SQL::ClearNorvex();
        file.db.transaction();
        // The four queries are made and prepared anew in each iteration, so preparing them is part
        // of the measured time.
        QSqlQuery folder(file.db), cls(file.db), attribute(file.db), link(file.db);
        folder.prepare(QStringLiteral("INSERT INTO Folders(ID, FolderCode, FolderDescription, ParentFolderCode, "
                                      "FolderDisplayName) VALUES (?, ?, ?, ?, ?)"));
        cls.prepare(QStringLiteral("INSERT INTO Classes(ID, ClassTypeID, ClassCode, ClassDescription, ClassDisplayName, "
                                   "ParentFolderID, MethodCode2D, MethodCode3D, PicPath, HasMaterial, HasCovering) "
                                   "VALUES (?, 1, ?, 'Description', 'Class', ?, 'M2D', 'M3D', 'Pictures/p.jpg', 1, 0)"));
        attribute.prepare(QStringLiteral("INSERT INTO Attributes(ID, AttrTypeID, AttrCode, AttrDisplayName, AttrValType, "
                                         "IsKeyArg) VALUES (?, ?, ?, 'Attribute', 0, 1)"));
        link.prepare(QStringLiteral("INSERT INTO ClassAttributes(ClassID, AttrID) VALUES (?, ?)"));
        // Values bind by position in the order of the column list, and exec makes the next
        // addBindValue start at the first placeholder again. The root takes ID 1, and its parent
        // code is the text NULL, the same text the other benchmark passes.
        folder.addBindValue(1);
        folder.addBindValue(QStringLiteral("rxFMPack"));
        folder.addBindValue(QString());
        folder.addBindValue(QStringLiteral("NULL"));
        folder.addBindValue(QStringLiteral("Root"));
        folder.exec();
        for (int c = 0; c < kClasses; ++c) {
            // The root has ID 1, so the folders take 2 to 51: class 0 goes to folder 2 and class
            // 999 to 2 + 49 = 51.
            const int folderID = 2 + c / kClassesPerFolder;
            if (c % kClassesPerFolder == 0) {
                folder.addBindValue(folderID);
                folder.addBindValue(folderCode(c / kClassesPerFolder));
                folder.addBindValue(QStringLiteral("Folder"));
                folder.addBindValue(QStringLiteral("rxFMPack"));
                folder.addBindValue(QStringLiteral("Folder"));
                folder.exec();
                // Attributes are inserted once per folder, with its first class, so they exist
                // before any class links to them.
                for (int a = 0; a < kAttributes; ++a) {
                    // For class 45 and attribute 3 this is 2 * 10 + 3 + 1 = 24. The link insert
                    // below repeats the formula instead of looking the ID up, so the two must
                    // change together.
                    attribute.addBindValue((c / kClassesPerFolder) * kAttributes + a + 1);
                    attribute.addBindValue(a + 1);
                    attribute.addBindValue(attrCode(c, a));
                    attribute.exec();
                }
            }
            cls.addBindValue(c + 1);
            cls.addBindValue(classCode(c));
            cls.addBindValue(folderID);
            cls.exec();
            for (int a = 0; a < kAttributes; ++a) {
                link.addBindValue(c + 1);
                link.addBindValue((c / kClassesPerFolder) * kAttributes + a + 1);
                link.exec();
            }
        }
        // The single commit covers every row of the iteration, against 1051 commits in the other
        // benchmark.
        file.db.commit();
    }
    state.counters["classes"] = kClasses;
}
BENCHMARK(BM_HandWrittenPreparedInserts)->Unit(benchmark::kMillisecond);

}  // namespace index_bench
