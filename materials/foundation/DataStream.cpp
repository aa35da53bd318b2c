#include "materials/foundation/DataStream.h"

#include "materials/foundation/Crc64.h"
#include "materials/foundation/TextCodec.h"

#include <QtEndian>

#include <cstring>

namespace materials {

void TDataStream::Reset() {
    data_.clear();
    position_ = 0;
}

void TDataStream::Write(const void* data, std::size_t length) {
    const qsizetype end = position_ + static_cast<qsizetype>(length);
    if (end > data_.size()) data_.resize(end);
    if (length > 0) std::memcpy(data_.data() + position_, data, length);
    position_ = end;
}

void TDataStream::WriteInteger(std::int32_t value) {
    const auto le = qToLittleEndian(value);
    Write(&le, sizeof le);
}

void TDataStream::WriteInt64(std::int64_t value) {
    const auto le = qToLittleEndian(value);
    Write(&le, sizeof le);
}

void TDataStream::WriteDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const auto le = qToLittleEndian(bits);
    Write(&le, sizeof le);
}

void TDataStream::WriteString(const QString& value) { WriteString(value.toUtf8()); }

void TDataStream::WriteString(const QByteArray& bytes) {
    // The closing zero keeps "ab" + "c" apart from "a" + "bc", and an empty text from no text.
    Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const char zero = 0;
    Write(&zero, 1);
}

void TDataStream::WriteBoolean(bool value) { WriteInteger(value ? 1 : 0); }

void TDataStream::WriteBitmap(const QImage& bitmap) {
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) {
        WriteString(QString());
        return;
    }
    // The pixels themselves, not an image file: writing one goes through Qt's image writer, which loads every image
    // format plugin of the system first (the program computes such a checksum while it starts).
    const QImage pixels = bitmap.convertToFormat(QImage::Format_ARGB32);
    WriteInteger(pixels.width());
    WriteInteger(pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        Write(pixels.constScanLine(y), std::size_t(pixels.width()) * sizeof(quint32));
}

std::int64_t TDataStream::GetCheckSum() const { return Crc64(data_); }

}  // namespace materials
