#pragma once
// Checksums of business objects: the CRC-64 of a data stream into which each class writes its significant
// members. Windows compare them before and after an edit; `derivedHash` shows them as 16 hexadecimal digits.

#include "materials/foundation/DataStream.h"
#include "materials/model/BusinessModel.h"

#include <vector>

namespace materials {

// The checksum of the object written into `stream` (a fresh stream when none is given); the checksum covers what
// the stream held before. No object, or one of a class without content, gives the empty stream's -1.
std::int64_t GetObjectHash(om::Object* object, TDataStream* stream = nullptr);
// The checksums of the objects in order, each written as 8 bytes, and the checksum of that.
std::int64_t GetObjectListHash(const std::vector<om::Object*>& objects, TDataStream* stream = nullptr);
// The checksum of the object's description text; 0 without object or description.
std::int64_t GetDescriptionHash(om::Object* object);
// The object's derivedObjectID as a text; nothing at all for no object.
void WriteObjectID(om::Object* object, TDataStream& stream);
// The plain text of a description (the rich-text strings turned into text by the installed service).
QString DescriptionPlainText(TDescription* description);

}  // namespace materials
