#pragma once
// How lists of sortament instances show an instance's status (its `options`, 0-2): drawing on or off, and per
// status a text colour, a picture and whether the picture shows. One user's settings, kept in the user's
// configuration in the database under "\sortamentExDrawing"; the user configuration's `sexDrawingHash` carries
// their hash so that every list subscribed to it repaints when they change.

#include "platform/objectmodel/Object.h"

#include <QImage>
#include <QString>

#include <array>

namespace materials {

class TCustomRegistry;

class TSortamentExDrawing {
public:
    static constexpr int kStatusCount = 3;

    explicit TSortamentExDrawing(om::Object* config = nullptr);

    void SetConfig(om::Object* config) { config_ = config; }
    om::Object* Config() const { return config_; }

    // Drawing on, every picture shown, black text, the program's default pictures.
    void ResetToDefaults();
    static QImage DefaultPicture(int status);

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    // Statuses outside 0-2 read as off / black and are not written.
    bool GetStatusEnabled(int status) const;
    void SetStatusEnabled(int status, bool value);
    int GetStatusColor(int status) const;
    void SetStatusColor(int status, int color);
    QImage Picture(int status) const;
    void SetPicture(int status, const QImage& picture);
    // The status column of instance lists shows when drawing is on and at least one status shows its picture.
    bool StatusColumnVisible() const;

    // Settings that cannot be read completely (a missing key or picture) give the defaults, not written back.
    void LoadFromRegistry(TCustomRegistry& registry);
    void SaveToRegistry(TCustomRegistry& registry);
    // 16 hexadecimal digits of the CRC-64 over Enabled and, per status, its flag, colour and picture.
    QString ComputeHash() const;
    // Sets the configuration's hash to empty and then to ComputeHash, so that subscribers hear of it even when
    // the value comes out the same.
    void UpdateHash();

private:
    om::Object* config_;
    bool enabled_ = true;
    std::array<bool, kStatusCount> statusEnabled_{};
    std::array<int, kStatusCount> statusColor_{};
    std::array<QImage, kStatusCount> pictures_;
};

}  // namespace materials
