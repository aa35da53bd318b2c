#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace materials {

// A growable in-memory byte stream with typed writes, whose checksum is the CRC-64 of its whole content.
// Wizards and editors write the values that matter when they open and again when they close, and compare
// the two checksums to learn whether anything changed. Values are written little-endian.
class TDataStream {
public:
    virtual ~TDataStream() = default;

    // Empties the stream (size 0, position 0).
    virtual void Reset();
    virtual void WriteInteger(std::int32_t value);  // 4 bytes
    virtual void WriteInt64(std::int64_t value);    // 8 bytes
    virtual void WriteDouble(double value);         // 8 bytes, IEEE 754
    // The text's UTF-8 bytes and one zero byte (a lone zero byte for the empty text).
    virtual void WriteString(const QString& value);
    virtual void WriteString(const QByteArray& bytes);
    virtual void WriteBoolean(bool value);          // 4 bytes: 1 or 0
    void WriteFloat(double value) { WriteDouble(value); }
    // The picture's width and height and its pixels as 32-bit ARGB, row after row; an empty picture as the empty
    // text.
    void WriteBitmap(const QImage& bitmap);
    // Writes raw bytes at the current position, growing the stream as needed.
    void Write(const void* data, std::size_t length);

    // CRC-64 of the content from offset 0 to Size, whatever the position.
    std::int64_t GetCheckSum() const;

    const QByteArray& Data() const { return data_; }
    qsizetype Size() const { return data_.size(); }
    qsizetype Position() const { return position_; }
    void SetPosition(qsizetype position) { position_ = position; }

private:
    QByteArray data_;
    qsizetype position_ = 0;
};

}  // namespace materials
