#pragma once
// The order of the parameter-table window's columns the user arranged: the stored order text and the manager
// that writes it from a column grid and applies it back.

#include <QDateTime>
#include <QString>

namespace quillon {

class ParamTable;

// A stored column order: column names each followed by "$$&" (names may hold commas and blanks).
class Swap {
public:
    explicit Swap(const QString& params) : FParameters(params) {}

    const QString& commatext() const { return FParameters; }
    // The number of "$$&"-ended names from the start.
    int Count() const;
    // The name at a position; empty when there are fewer.
    QString GetItem(int index) const;

private:
    QString FParameters;
};

// A column grid of the parameter-table window as the order manager sees it: columns by a fixed (logical)
// index, each with a tag (the parameter table's column index) and a visible position (-1 when hidden), and
// movable to a position of the first band.
class SequenceColumnGrid {
public:
    virtual ~SequenceColumnGrid() = default;
    virtual int ColumnCount() const = 0;
    virtual int ColumnTag(int column) const = 0;
    virtual int ColumnVisibleIndex(int column) const = 0;
    virtual void MoveColumn(int column, int position) = 0;
};

// A node of a parameter tree: the root's children are the ort nodes (second text: the ort name), theirs the
// parameter rows (first text: the parameter's display name, translated). Moving a row copies it (its first
// three texts and its data) before a child (or at the end when before is the child count) and deletes the
// original.
class ParamsTreeNode {
public:
    virtual ~ParamsTreeNode() = default;
    virtual int ChildCount() const = 0;
    virtual ParamsTreeNode& Child(int index) = 0;
    virtual QString Text(int column) const = 0;
    virtual void InsertCopyOfChild(int source, int before) = 0;
    virtual void DeleteChild(int index) = 0;
};

// The column order users set per part class and ort in the parameter-table window, applied to its grids and
// to the parameter trees, kept in "swapfile.swp" of the user's data folder (lines "OID%$#ort%$#sequence",
// UTF-16 with FF FE and CR LF; read as Windows-1251 without the mark). A template "templates/swapfile.swp"
// beside the component replaces the user's file when it is newer. Process-wide between GlobalInit and
// GlobalFree.
class AttributeSequenceManager {
public:
    // Loads the store (the template taken first when newer or when the user has no file). The template lies
    // beside the component unless a file is named. Raises Error when the user's file can't be read.
    static void GlobalInit(const QString& templateFile = QString());
    // Writes the store when it holds anything (temporary file renamed into place), then empties it; a failure
    // is logged as "SwapperObj Destroy".
    static void GlobalFree();
    // Stores the order of the visible columns of the filter grid (hidden ones left out).
    static void ChangeAttrSequence(const QString& ortName, const QString& objectID, const SequenceColumnGrid& filters,
                                   const ParamTable& table);
    // Moves both grids' columns to the stored positions; false when nothing is stored for the class and ort.
    static bool SetColAttrSequence(const QString& objectID, const QString& ortName, SequenceColumnGrid& filters,
                                   SequenceColumnGrid& params, const ParamTable& table);
    // Reorders the parameter rows under each ort node of the tree's root; an ort whose reordering fails loses
    // its stored order (warning "Can't swap params").
    static void SetAttrSequence(const QString& objectID, ParamsTreeNode& root);

    // The stored sequence text of a class and ort (empty when none).
    static QString Sequence(const QString& objectID, const QString& ortName);
    static int Count();
    static QString FileName();
    static QString DefaultTemplateFile();
};

// The last-write time of a file in local time; invalid when there is none.
QDateTime GetFileCreationDate(const QString& fileName);
// Copies the file into the folder, replacing a file of its name there; false when it can't.
bool CopyFileToFolder(const QString& source, const QString& destFolder);

}  // namespace quillon
