#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <vector>

namespace materials {

// The pages' buttons above and below the active page: pages 0 .. k stacked at the top in page order, the
// pages after k at the bottom in page order, for the active page k.
struct TlxPageBarLayout {
    std::vector<int> Top;
    std::vector<int> Bottom;
};
TlxPageBarLayout PageBarLayout(int pageCount, int activePage);

// Turns a page control into a vertical button bar: one button per page stacked above and below the active
// page, the page tabs hidden. The page control's parent is laid out by the bar and should hold nothing else.
class TlxPageControlOutLook : public QObject {
    Q_OBJECT
public:
    explicit TlxPageControlOutLook(QObject* owner = nullptr, const QString& name = QStringLiteral("PageBar"));

    QTabWidget* PageControl() const { return pageControl_; }
    // Makes one button per page (once), hides the tabs and shows the first page.
    void SetPageControl(QTabWidget* pageControl);
    QList<QPushButton*> Buttons() const;
    // Re-reads the pages' captions, visibility and icons and lays out again for the active page.
    void Refresh();
    // What a click on the page's button does; nothing for a page without a button.
    void ShowPage(int pageIndex);
    // The visible buttons from top to bottom, as they stand now.
    QList<QPushButton*> StackedButtons() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ButtonClicked(int pageIndex);
    void Arrange();

    QPointer<QTabWidget> pageControl_;
    QList<QPointer<QPushButton>> buttons_;
    TlxPageBarLayout layout_;
};

}  // namespace materials
