#pragma once
// The copy of a sortament made mostly by SQL: a sortament can hold thousands of typo-sizes with their property
// values, so its row, its typo-size rows and their property-value rows are written straight into the model tables
// and only then is the new sortament loaded into the object model.
//
//   TBoldObjectCopier copier(objectSpace, &indicator);
//   om::Object* copy = copier.CopySortament(source, /*copyTypoSizes=*/true);   // loaded, not changed yet

#include <memory>

namespace om {
class Object;
}

#include <QString>

namespace materials {

// What the stored row of a sortament copy takes in place of the source's: its name and links (none: empty).
struct TSortamentCopyTarget {
    QString Name;
    om::Object* PartOf = nullptr;
    om::Object* Document = nullptr;  // gost_SORT
    om::Object* Shape = nullptr;
    om::Object* Processing = nullptr;
};

class TBoldADOSQL;
class TCustomProgressIndicator;
class TObjectSpace;

// Works through the SQL helper of the model tables (ids reserved in blocks with their object rows); it keeps the
// helper to itself, so that windows over the business classes can use it.
class TBoldObjectCopier {
public:
    // Works on the object space's connection and class numbers; Indicator may be null.
    TBoldObjectCopier(TObjectSpace& objectSpace, TCustomProgressIndicator* indicator = nullptr);
    ~TBoldObjectCopier();
    TBoldObjectCopier(const TBoldObjectCopier&) = delete;
    TBoldObjectCopier& operator=(const TBoldObjectCopier&) = delete;

    // A new sortament with the source's name, options, group, processing, shape and sortament document and, with
    // CopyTypoSizes, a copy of every typo-size row of the source with its property values. The source's pending
    // changes are saved first (the copy reads the stored rows); everything is written in one transaction, so a
    // failure leaves no row behind. Typo-size i of the copy is row i of the source's typo-sizes in the order of
    // their ids and takes the i-th of a block of consecutive ids. The new sortament is then loaded and completed
    // as a new one is (its designation pattern; a placeholder typo-size when it has none); those model changes
    // are left pending. Raises EMaterialsError for a source that is no stored sortament and on database errors.
    om::Object* CopySortament(om::Object* source, bool copyTypoSizes);
    // The same with the name and links of the copy's row given: the stored copy is named and linked as it is meant
    // to be, whatever becomes of the model changes left pending. A failure after the rows were committed takes
    // them away again (RemoveCopy), unless an edit transaction is open: its owner rolls back and then removes.
    om::Object* CopySortament(om::Object* source, bool copyTypoSizes, const TSortamentCopyTarget& target);
    // Takes the last copy made away again: deleted with its parts in the model and saved, or, when it cannot be
    // loaded, its rows deleted. Nothing when there is none (or it was removed already).
    void RemoveCopy();

    // Copies the property-value rows of the object of id OldOwnerId to the object of id NewOwnerId, with new ids;
    // inside a caller's transaction the rows join it, otherwise they are one transaction of their own.
    void CopyPropValues(int newOwnerId, int oldOwnerId);

private:
    // The committed copy loaded and completed as a new sortament.
    om::Object* LoadCopy(int newId);

    std::unique_ptr<TBoldADOSQL> sql_;
    TObjectSpace& objectSpace_;
    TCustomProgressIndicator* indicator_;
    int copyId_ = 0;  // the id of the last copy committed and not removed
};

}  // namespace materials
