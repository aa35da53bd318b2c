#pragma once
// The program's own clipboard for model objects (property values, sortament instances, property definitions and
// designation patterns), separate from the system clipboard. One per process.

#include "platform/objectmodel/System.h"

#include <QObject>

#include <functional>
#include <vector>

namespace materials {

// Pages of the clipboard window, by the class of what they hold.
enum TClipBoardPage : int { cbpNone = -1, cbpPropValue = 0, cbpSortamentEx = 1, cbpPropDef = 2, cbpDesignationPattern = 3 };

class TProgramClipboard : public QObject, private om::SystemObserver {
    Q_OBJECT
public:
    TProgramClipboard() = default;
    ~TProgramClipboard() override;

    // Objects of the system leave the clipboard when they are deleted; a new system empties it.
    void SetSystem(om::System* system);
    // The windows that show objects of a system attach to it and detach before it goes: the clipboard follows
    // the system while anyone uses it and lets go of it (emptied) when the last user detaches.
    void Attach(om::System* system);
    void Detach(om::System* system);
    om::System* System() const { return system_; }

    // Appends the object (once) and answers the page of its class, which the window brings to the front.
    int AddObject(om::Object* object);
    // A user's copy: appends the objects, and the designations of the sortament instances among them, one a line,
    // go to the desktop's clipboard as text too, so that a designation copied here pastes elsewhere as it reads.
    void CopyObjects(const std::vector<om::Object*>& objects);
    void RemoveObject(om::Object* object);
    void Clear();
    int Count() const { return int(objects_.size()); }
    const std::vector<om::Object*>& Objects() const { return objects_; }
    int CountOfClass(QStringView className) const;
    std::vector<om::Object*> GetObjectsOfClass(QStringView className) const;
    int CountAccepted(const std::function<bool(om::Object*)>& filter) const;
    // Whether the object may be copied here; a favourites reference is judged by the object it refers to.
    static bool CanHold(om::Object* object);
    // The pages that hold at least one object, in page order.
    std::vector<int> VisiblePages() const;

    // Copies of the source instance on each typo-size of the pair: one per typo-size, with the source's status and
    // a copy of its property values; a copy equal to an instance already there is deleted again. Nothing when the
    // source belongs to another pair. Answers the number of instances created.
    int PasteSortamentExToTypoSizes(om::Object* source, om::Object* sortamentMaterial,
                                    const std::vector<om::Object*>& typoSizeValues);

    // Told the new number of objects after every change.
    std::function<void(int)> OnCountChanged;

signals:
    void CountChanged(int count);

private:
    void Changed();
    void objectDeleted(om::Object& object) override;

    om::System* system_ = nullptr;
    int users_ = 0;
    std::vector<om::Object*> objects_;
};

// The clipboard of the process.
TProgramClipboard& GetClipBoard();

// Another instance of the same pair with the same fingerprint (typo-size and designation values); none when there
// is none.
om::Object* FindEqualSortamentEx(om::Object* instance);
// A copy of a property value (definition, context, stored value and item) owned by `owner`.
om::Object* CopyPropValue(om::Object* source, om::Object* owner);

}  // namespace materials
