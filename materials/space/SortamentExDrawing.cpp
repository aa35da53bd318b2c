/*
 * Keeps one user's drawing settings for the three statuses in memory and moves them to and from a
 * registry. Loading fills the fields, or falls back to the defaults as a whole, and then publishes
 * a fresh hash to the configuration object. Setters and saving leave that hash alone, so a caller
 * that changes settings must call UpdateHash once the changes are done.
 */
#include "materials/space/SortamentExDrawing.h"

#include "materials/foundation/Crc64.h"
#include "materials/foundation/DataStream.h"
#include "materials/foundation/Registry.h"

#include <QPainter>

namespace materials {

namespace {
const QString kDrawingKey = QStringLiteral("\\sortamentExDrawing");
// Guards every index that comes from a caller: cast to size_t, a status of -1 would become a huge
// index into the arrays.
bool ValidStatus(int status) { return status >= 0 && status < TSortamentExDrawing::kStatusCount; }

// Thrown and caught only within LoadFromRegistry, to join a null picture with whatever the
// registry itself throws.
struct EDrawingUnreadable {};
}  // namespace

TSortamentExDrawing::TSortamentExDrawing(om::Object* config) : config_(config) { ResetToDefaults(); }

QImage TSortamentExDrawing::DefaultPicture(int status) {
    // Allowed, allowed with limits, forbidden: a green, yellow and red mark.
    static const QColor colors[kStatusCount] = {QColor(0, 160, 0), QColor(230, 180, 0), QColor(200, 0, 0)};
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A status out of range gets the mark of status 0 here, whereas Picture returns a null image
    // for it.
    painter.setBrush(colors[ValidStatus(status) ? status : 0]);
    painter.setPen(Qt::black);
    // With the one-pixel outline the mark spans pixels 3 to 12, which leaves a margin of 3 on each
    // side of the 16.
    painter.drawEllipse(3, 3, 9, 9);
    return image;
}

void TSortamentExDrawing::ResetToDefaults() {
    enabled_ = true;
    for (int i = 0; i < kStatusCount; ++i) {
        statusEnabled_[size_t(i)] = true;
        statusColor_[size_t(i)] = 0;
        pictures_[size_t(i)] = DefaultPicture(i);
    }
}

bool TSortamentExDrawing::GetStatusEnabled(int status) const { return ValidStatus(status) && statusEnabled_[size_t(status)]; }
void TSortamentExDrawing::SetStatusEnabled(int status, bool value) {
    if (ValidStatus(status)) statusEnabled_[size_t(status)] = value;
}
int TSortamentExDrawing::GetStatusColor(int status) const { return ValidStatus(status) ? statusColor_[size_t(status)] : 0; }
void TSortamentExDrawing::SetStatusColor(int status, int color) {
    if (ValidStatus(status)) statusColor_[size_t(status)] = color;
}
QImage TSortamentExDrawing::Picture(int status) const { return ValidStatus(status) ? pictures_[size_t(status)] : QImage(); }
void TSortamentExDrawing::SetPicture(int status, const QImage& picture) {
    if (ValidStatus(status)) pictures_[size_t(status)] = picture;
}

bool TSortamentExDrawing::StatusColumnVisible() const {
    if (!enabled_) return false;
    for (bool shown : statusEnabled_)
        if (shown) return true;
    return false;
}

void TSortamentExDrawing::LoadFromRegistry(TCustomRegistry& registry) {
    try {
        registry.OpenKey(kDrawingKey);
        enabled_ = registry.ReadBool(QStringLiteral("enabled"), false);
        for (int i = 0; i < kStatusCount; ++i) {
            registry.OpenKey(kDrawingKey);
            registry.OpenKey(kDrawingKey + QStringLiteral("\\status_%1").arg(i));
            statusEnabled_[size_t(i)] = registry.ReadBool(QStringLiteral("image"), false);
            statusColor_[size_t(i)] = registry.ReadInteger(QStringLiteral("color"), 0);
            const QImage picture = registry.ReadBitmap(QStringLiteral("bitmap"));
            // The flag and colour have fallback values, so the picture is what shows that a status
            // is incomplete. A failure at status 2 also discards statuses 0 and 1, already
            // assigned by then.
            if (picture.isNull()) throw EDrawingUnreadable{};
            pictures_[size_t(i)] = picture;
        }
    } catch (...) {
        ResetToDefaults();
    }
    UpdateHash();
}

void TSortamentExDrawing::SaveToRegistry(TCustomRegistry& registry) {
    registry.ClearKey(kDrawingKey);
    registry.WriteBool(QStringLiteral("enabled"), enabled_);
    for (int i = 0; i < kStatusCount; ++i) {
        // Status 2 goes under "\sortamentExDrawing\status_2"; LoadFromRegistry builds the same
        // path, so both must change together.
        registry.OpenKey(kDrawingKey + QStringLiteral("\\status_%1").arg(i));
        registry.WriteBool(QStringLiteral("image"), statusEnabled_[size_t(i)]);
        registry.WriteInteger(QStringLiteral("color"), statusColor_[size_t(i)]);
        registry.WriteBitmap(QStringLiteral("bitmap"), pictures_[size_t(i)]);
    }
    registry.Flush();
}

// The order of the writes is part of the result: reordering them changes the hash of unchanged
// settings.
QString TSortamentExDrawing::ComputeHash() const {
    TDataStream stream;
    stream.WriteBoolean(enabled_);
    for (int i = 0; i < kStatusCount; ++i) {
        stream.WriteBoolean(statusEnabled_[size_t(i)]);
        stream.WriteInteger(statusColor_[size_t(i)]);
        stream.WriteBitmap(pictures_[size_t(i)]);
    }
    return CheckSumToHex(stream.GetCheckSum());
}

void TSortamentExDrawing::UpdateHash() {
    // Without a configuration, or with one whose class lacks the member, the settings still work
    // but no hash is published.
    if (!config_) return;
    const om::MemberInfo* hash = config_->classInfo().member(u"sexDrawingHash");
    if (!hash) return;
    config_->set(hash->index, QString());
    config_->set(hash->index, ComputeHash());
}

}  // namespace materials
