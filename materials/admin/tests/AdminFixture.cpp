/*
 * Builds and empties the surroundings of an administration test and gives short helpers for making
 * catalog objects, reading their mark bits and taking pictures of windows. The applicability lists
 * come from getter functions and are not members of the fixture, so they are cleared both before
 * and after each test.
 */
#include "materials/admin/tests/AdminFixture.h"

#include "materials/admin/AdminBinding.h"
#include "materials/admin/ApplyAbility.h"
#include "materials/admin/CompositeTools.h"

#include <QDir>
#include <QImage>
#include <QWidget>

namespace materials::admintest {

bool SaveWindowShot(QWidget& window, const QString& name) {
    const QImage image = window.grab().toImage();
    image.save(QDir(QStringLiteral(SUITE_ADMIN_SHOT_DIR)).filePath(name + QStringLiteral(".png")));
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    // Each third pixel in both directions is compared with the top left one, so a detail that
    // falls between the samples does not count as a second colour.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

AdminFixture::AdminFixture() {
    InstallAdminFollowUpLists(ModelServicesOf(*system));
    GetApplyAbilityList().Clear();
    GetApplyCompositeList().Clear();
}

AdminFixture::~AdminFixture() {
    // This body runs before the base destructor, so the lists are emptied while the base part of
    // the fixture still exists.
    GetApplyAbilityList().Clear();
    GetApplyCompositeList().Clear();
    UninstallAdminFollowUpLists(ModelServicesOf(*system));
}

int AdminFixture::Options(om::Object* object) { return object->get(u"options").toInt(); }
bool AdminFixture::Marked(om::Object* object) { return (Options(object) & kAbilityBit) != 0; }
bool AdminFixture::CompositeMarked(om::Object* object) { return (Options(object) & kCompositeBit) != 0; }

om::Object* AdminFixture::Material(const QString& name, om::Object* group, int ability) {
    om::Object* material = Leaf(QStringLiteral("Material"), name, group);
    material->set(u"ability", qint32(ability));
    return material;
}

om::Object* AdminFixture::InstanceOf(om::Object* sortament, om::Object* material, int status, const QString& name) {
    om::Object* pair = Pair(sortament, material);
    return Instance(pair, TypoSize(sortament, name), name, status);
}

}  // namespace materials::admintest
