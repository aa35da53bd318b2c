#pragma once
// The SQL side of the indexer: the schema of a storage's index database and every statement written to it.
//
//   Norvex_SQL::SetADOConnection(db);
//   Norvex_SQL::StartTransaction();
//   Norvex_SQL::AddClassificationNode(code, parentCode, name, description);
//   Norvex_SQL::Commit();

#include <QSqlDatabase>
#include <QString>

namespace quillon {

// The catalog's index database: the folders, part classes, their attributes and the class and attribute types of
// one catalog storage, written by the indexer and never read back by the component. This class owns the schema
// and every statement sent to it; it works on the caller's connection (SQLite: the file "<storage>/DataSets/
// NXIndex.sqlite"; PostgreSQL: the tables in the connection's schema), every value bound. Codes of folders,
// classes and attributes compare ignoring ASCII case. Failures raise (Error with the database's text).
class Norvex_SQL {
public:
    // The connection every statement goes through (the caller opens, closes and removes it, after Done).
    static void SetADOConnection(const QSqlDatabase& connection);
    static void Done();
    static bool HasConnection();

    // The index file of a storage folder (SQLite).
    static QString IndexFilePath(const QString& baseFolder);

    // An empty index: SQLite deletes the file (the "DataSets" folder must exist) and creates it on the
    // connection, which names that file; PostgreSQL drops the seven tables first. Then the schema.
    static void CreateNorvex(const QString& ADBPath);
    // Empties folders, classes, attributes and their links; types and rules stay.
    static void ClearNorvex();

    // A type keeps the name it got first.
    static void AddClassType(int ClassTypeID, const QString& ClassName);
    static void AddAttrType(int AttrType, const QString& AttrName);
    // A folder is written once per code.
    static void AddClassificationNode(const QString& CNCode, const QString& CNPCode, const QString& CNName,
                                      const QString& FolderDescription);
    // True when a folder went (its classes go with it).
    static bool DelClassificationNode(const QString& CNCode);
    // The parent folder must be in the index (else the reference fails).
    static void AddGMClass(int ClassTypeID, const QString& ClassCode, const QString& ClassDisplayName,
                           const QString& ClassMethodCode2D, const QString& ClassMethodCode3D,
                           const QString& ParentFolderCode, const QString& PicPath, const QString& ClassDescription,
                           int HasMaterial, int HasCovering);
    // False for an unknown code; else every class of the code goes with its attribute links.
    static bool DelGMClass(const QString& ClassCode);
    // One row per code, type and key flag; an empty code writes nothing.
    static void AddAttribute(int AttrType, const QString& AttrCode, const QString& AttrName, int AttrValType,
                             quint8 IsKeyArg);
    static void AddClassAttribute(const QString& ClassCode, const QString& AttrCode, quint8 IsKeyArg, int AttrTypeID);

    // "ID|name" and a carriage return per type, in ID order; empty without types.
    static QString GetAllClassTypeNames();
    static QString GetAllAttrTypeNames();
    static void SetClassTypeName(int ClassTypeID, const QString& ClassTypeDisplayName);
    static void SetAttrTypeName(int AttrTypeID, const QString& AttrTypeDisplayName);

    // One transaction around the rows of one folder or class (the indexer's unit of work).
    static void StartTransaction();
    static void Commit();
    static void Rollback();
};

}  // namespace quillon
