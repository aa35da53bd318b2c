// The suppliers page of the material wizard with the description windows installed: the comment of the link with the
// focused supplier is its description frame, written into the link when the text is left, another supplier is
// focused or the wizard applies, and only shown when the wizard informs.

#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/forms/WizardForm.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/propvalues/tests/PropValuesFixture.h"

#include <QTableView>
#include <QTextEdit>

namespace materials::catalogtest {
namespace {

class SupplierCommentTest : public PropValuesFixture {
protected:
    SupplierCommentTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        material = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        om::Object* plants = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
        mmk = Leaf(QStringLiteral("Supplier"), QStringLiteral("ММК"), plants);
        severstal = Leaf(QStringLiteral("Supplier"), QStringLiteral("Северсталь"), plants);
        material->list(u"supplier").add(mmk);
        material->list(u"supplier").add(severstal);
    }
    QString CommentOf(om::Object* supplier) {
        return TextOf(FindSupplierMaterial(ModelCast<TMaterial>(material), ModelCast<TSupplier>(supplier)),
                      u"descriptionAsString");
    }
    // Runs the material wizard in the mode (1 change, 2 information) with the script on its suppliers page.
    void RunOnSuppliersPage(int mode, const std::function<void(TfrmCommonWizardPages&, TStdWizardForm&)>& script) {
        bool ran = false;
        Script({[&](QDialog& dialog) {
            auto& form = dynamic_cast<TStdWizardForm&>(dialog);
            form.ShowAndStart();
            TMaterialsWizard* wizard = TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmMaterialWizard"));
            TfrmCommonWizardPages* pages = wizard ? wizard->GetSuppliersPage() : nullptr;
            EXPECT_NE(pages, nullptr);
            if (pages) {
                ran = true;
                script(*pages, form);
            }
            return dialog.result();
        }});
        ExecuteMaterialWizard(*space, mode, material, false, steels);
        EXPECT_TRUE(ran);
    }
    om::Object *steels, *material, *mmk, *severstal;
};

TEST_F(SupplierCommentTest, TheCommentIsEditedInTheWizardAndKeptWhenItApplies) {
    RunOnSuppliersPage(1, [&](TfrmCommonWizardPages& pages, TStdWizardForm& form) {
        pages.FocusSupplier(mmk);
        QTextEdit* text = pages.SupplierComment();
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->isReadOnly());
        text->insertPlainText(QStringLiteral("поставки с 2020 г."));
        // Another supplier: the first comment is written into its link, the second starts empty.
        pages.FocusSupplier(severstal);
        EXPECT_EQ(CommentOf(mmk), QStringLiteral("поставки с 2020 г."));
        text = pages.SupplierComment();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->toPlainText().isEmpty());
        text->insertPlainText(QStringLiteral("листовой прокат"));
        // Back again: the frame shows what the link holds.
        pages.FocusSupplier(mmk);
        ASSERT_NE(pages.SupplierComment(), nullptr);
        EXPECT_EQ(pages.SupplierComment()->toPlainText(), QStringLiteral("поставки с 2020 г."));
        pages.FocusSupplier(severstal);
        pages.SupplierComment()->moveCursor(QTextCursor::End);
        pages.SupplierComment()->insertPlainText(QStringLiteral(", трубы"));
        form.Logic().ActionOK();
    });
    EXPECT_EQ(CommentOf(mmk), QStringLiteral("поставки с 2020 г."));
    EXPECT_EQ(CommentOf(severstal), QStringLiteral("листовой прокат, трубы"));

    // Cancelled, the wizard takes the edit back.
    RunOnSuppliersPage(1, [&](TfrmCommonWizardPages& pages, TStdWizardForm&) {
        pages.FocusSupplier(mmk);
        ASSERT_NE(pages.SupplierComment(), nullptr);
        pages.SupplierComment()->selectAll();
        pages.SupplierComment()->insertPlainText(QStringLiteral("другое"));
        pages.FocusSupplier(severstal);
        EXPECT_EQ(CommentOf(mmk), QStringLiteral("другое"));
    });
    EXPECT_EQ(CommentOf(mmk), QStringLiteral("поставки с 2020 г."));

    // Informing, the comment is shown and cannot be edited.
    RunOnSuppliersPage(2, [&](TfrmCommonWizardPages& pages, TStdWizardForm&) {
        pages.FocusSupplier(severstal);
        QTextEdit* text = pages.SupplierComment();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), QStringLiteral("листовой прокат, трубы"));
        EXPECT_TRUE(text->isReadOnly());
    });
    EXPECT_EQ(CommentOf(severstal), QStringLiteral("листовой прокат, трубы"));
}

}  // namespace
}  // namespace materials::catalogtest
