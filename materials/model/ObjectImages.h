#pragma once
// The pictures of business objects by their class, for the trees, grids and lists that show them: the index of a
// picture of the program's image list, or -1 for none.

#include <QString>

#include <functional>

namespace om {
class ClassInfo;
class Object;
}

namespace materials {

// Whether the class is the named one or derives from it (names compared without regard to case).
bool ClassIsA(const om::ClassInfo& cls, const QString& className);
// The derived imageIndex of a business object, the picture of its grid cells and lists.
int GetObjectImageIndex(om::Object& object);
// The picture of a designation field definition comes from the designation engine, which installs it here; none
// until then.
void SetFieldDefImageIndexSource(std::function<int(om::Object&)> source);

}  // namespace materials
