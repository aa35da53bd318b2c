/*
 * Checks that drawing settings survive a save and a load through a registry, and that incomplete
 * settings are replaced by the defaults as a whole. An in-memory registry stands in for the real
 * one, so the tests leave nothing behind; the hash serves to compare a loaded drawing with the
 * saved one, pictures included.
 */
#include "materials/foundation/Registry.h"
#include "materials/space/SortamentExDrawing.h"

#include <QMap>
#include <QPainter>

#include <gtest/gtest.h>

namespace materials {
namespace {

// Keys as paths, values by name below them.
class SpaceMemoryRegistry : public TCustomRegistry {
public:
    // Values are found under the current key, so OpenKey has to come first: enabled below
    // \sortamentExDrawing is kept as \sortamentExDrawing|enabled.
    QString ReadValue(const QString& name, const QString& def) override { return values.value(current + u'|' + name, def); }
    void WriteValue(const QString& name, const QString& text, int) override { values[current + u'|' + name] = text; }
    QString ReadBlob(const QString& name) override { return ReadValue(name, QString()); }
    void WriteBlob(const QString& name, const QString& text) override { WriteValue(name, text, 0); }
    void OpenKey(const QString& path) override { current = path; }
    void ClearKey(const QString& path) override {
        current = path;
        // Matching by prefix takes the subkeys along with the key. Since erase already returns the
        // next entry, the iterator is advanced only when nothing is erased.
        for (auto it = values.begin(); it != values.end();) it = it.key().startsWith(path) ? values.erase(it) : std::next(it);
    }
    void DeleteKey(const QString& path) override { ClearKey(path); }
    void Flush() override { ++flushes; }
    QMap<QString, QString> values;
    QString current;
    int flushes = 0;
};

TEST(SpaceDrawingTest, SavedSettingsLoadWithTheSameHash) {
    TSortamentExDrawing drawing;
    drawing.SetEnabled(false);
    drawing.SetStatusEnabled(1, false);
    drawing.SetStatusColor(2, 0x0000FF);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    drawing.SetPicture(0, picture);
    SpaceMemoryRegistry registry;
    drawing.SaveToRegistry(registry);
    EXPECT_EQ(registry.flushes, 1);
    TSortamentExDrawing loaded;
    loaded.LoadFromRegistry(registry);
    EXPECT_EQ(loaded.ComputeHash(), drawing.ComputeHash());
    EXPECT_FALSE(loaded.GetEnabled());
    EXPECT_FALSE(loaded.GetStatusEnabled(1));
    EXPECT_EQ(loaded.GetStatusColor(2), 0x0000FF);
    EXPECT_EQ(loaded.ComputeHash().size(), 16);
}

TEST(SpaceDrawingTest, IncompleteSettingsGiveTheDefaults) {
    SpaceMemoryRegistry registry;
    registry.OpenKey(QStringLiteral("\\sortamentExDrawing"));
    registry.WriteBool(QStringLiteral("enabled"), false);  // no status keys, no pictures
    TSortamentExDrawing drawing;
    // A colour other than the default shows that loading resets what the drawing held before, not
    // just what it reads.
    drawing.SetStatusColor(0, 5);
    drawing.LoadFromRegistry(registry);
    // The stored false is dropped too: one readable value does not count when the rest is absent.
    EXPECT_TRUE(drawing.GetEnabled());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(drawing.GetStatusEnabled(i));
        EXPECT_EQ(drawing.GetStatusColor(i), 0);
        EXPECT_EQ(drawing.Picture(i), TSortamentExDrawing::DefaultPicture(i));
    }
    EXPECT_TRUE(drawing.StatusColumnVisible());
    drawing.SetEnabled(false);
    EXPECT_FALSE(drawing.StatusColumnVisible());
    EXPECT_FALSE(drawing.GetStatusEnabled(7));
}

}  // namespace
}  // namespace materials
