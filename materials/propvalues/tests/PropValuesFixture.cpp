/*
 * Sets up a catalogue with undo, units, property windows and a current user configuration, and
 * gives tests helpers to fill it. Modal windows run through a replacement runner, which shows each
 * dialog, passes it to the first waiting step in `scripts` and returns that step's result. The
 * destructor takes the runner and the windows down before the other members go.
 */
#include "materials/propvalues/tests/PropValuesFixture.h"

#include "materials/properties/PropertiesBinding.h"
#include "materials/propdefs/PropDefManagerLogic.h"
#include "materials/propdefs/PropDefsBinding.h"
#include "materials/propvalues/PropValuesBinding.h"
#include "materials/propvalues/PropertiesFrameView.h"

#include <QAction>
#include <QDir>
#include <QWidget>

namespace materials::catalogtest {

PropValuesFixture::PropValuesFixture() {
    undo.SetSystemHandle(system.get());
    space->SetUndoManager(&undo);
    ShippedUnits();
    InstallDesignationServices(*system);
    propDefWindows = std::make_unique<TPropDefWindows>(space->Extensions());
    propValueWindows = std::make_unique<TPropValueWindows>(space->Extensions());
    // The step is copied and removed before it runs, so a step that opens another modal window
    // leaves the next queued step to that nested window.
    runner = std::make_unique<TModalRunnerScope>([this](QDialog& dialog) {
        ++modalCount;
        dialog.show();
        ProcessEvents();
        // With an empty queue the dialog is cancelled, so an unexpected window cannot hang the
        // test, yet `modalCount` still counts it.
        int result = QDialog::Rejected;
        if (!scripts.empty()) {
            TScript step = scripts.front();
            scripts.erase(scripts.begin());
            result = step(dialog);
        }
        dialog.hide();
        return result;
    });
    common = Domain(pdCommon);
    // The current user's configuration, where the ordering key and the filters live.
    userConfig = system->create(u"UserConfig");
    userConfig->set(u"isCurrent", om::Value(true));
}

PropValuesFixture::~PropValuesFixture() {
    // The runner's lambda uses this object, so it goes first; the windows follow in reverse order
    // of creation.
    runner.reset();
    propValueWindows.reset();
    propDefWindows.reset();
}

om::Object* PropValuesFixture::Domain(int kind) {
    TPropDefManagerSettings s;
    // The settings take a bit mask, so kind 2 becomes 4 and selects one domain. Eight bits limit
    // `kind` to 0 through 7.
    s.Domains = quint8(1 << kind);
    TPropDefManagerLogic probe(*space, s);
    return probe.PageDomain(kind);
}

om::Object* PropValuesFixture::PropGroup(const QString& name, om::Object* domain, om::Object* parent) {
    om::Object* g = Group(QStringLiteral("PropDefGroup"), name, parent);
    // For a nested group the `domain` argument is ignored.
    if (!parent) g->set(u"propDefDomainNative", om::Value(domain));
    return g;
}

om::Object* PropValuesFixture::Def(const QString& name, om::Object* group, int type) {
    om::Object* d = Leaf(QStringLiteral("PropDef"), name, group);
    d->set(u"propType", om::Value(qint32(type)));
    return d;
}

om::Object* PropValuesFixture::Item(om::Object* def, const QString& value, const QString& code) {
    om::Object* item = system->create(u"PropDefEnumItem");
    item->set(u"itemValue", om::Value(value));
    item->set(u"code", om::Value(code));
    item->set(u"propDef", om::Value(def));
    return item;
}

om::Object* PropValuesFixture::Entity(const QString& caption, const QString& id, om::Object* parent) {
    om::Object* e = system->create(u"MeasurementEntity");
    e->set(u"caption", om::Value(caption));
    e->set(u"ID", om::Value(id));
    if (parent) e->set(u"partOf", om::Value(parent));
    return e;
}

om::Object* PropValuesFixture::Unit(om::Object* entity, const QString& id, const QString& designation,
                                    const QString& caption, bool basic, double factor) {
    om::Object* u = system->create(u"MeasurementUnit");
    u->set(u"ID", om::Value(id));
    u->set(u"designation", om::Value(designation));
    u->set(u"caption", om::Value(caption));
    u->set(u"isBasic", om::Value(basic));
    u->set(u"fromBasicFactor", om::Value(factor));
    u->set(u"partOfNative", om::Value(entity));
    return u;
}

std::vector<om::Object*> PropValuesFixture::All(const QString& cls) {
    std::vector<om::Object*> out;
    // `cls` must name a known class, because the lookup result is dereferenced at once.
    for (om::Object* o : system->allInstances(*system->typeSystem().classInfo(cls)))
        if (!o->isDeleted()) out.push_back(o);
    return out;
}

QList<QAction*> PropValuesFixture::BindFrameActions(TPropertiesFrame& frame, QWidget& owner) {
    QList<QAction*> actions;
    // The owner is the Qt parent and deletes the actions, so it must outlive their use.
    for (int i = 0; i < 14; ++i) actions << new QAction(&owner);
    frame.Logic().BindActions(actions);
    return actions;
}

void PropValuesFixture::Shot(QWidget& w, const QString& name) {
    w.grab().save(QDir(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR)).filePath(name + QStringLiteral(".png")));
}

}  // namespace materials::catalogtest
