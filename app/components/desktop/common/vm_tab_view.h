#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tab_view {

inline constexpr int kMinTabWidth = 80;
inline constexpr int kMaxTabWidth = 240;
// The width each tab would have: the strip shared out, within 80 … 240 (240 without tabs).
double preferredTabWidth(double stripWidth, int tabCount);
bool overflows(double preferredWidth, int tabCount, double stripWidth);
// The dividers beside the selected tab are hidden, so it has no line on either side.
bool dividerVisible(int afterTab, int currentIndex);
// Control+1…8 select tabs 1…8, Control+9 the last; none when there is no such tab.
std::optional<int> shortcutTarget(int digit, int tabCount);
// The scroll offset that brings tab `index`'s share into view (scrolling no more than needed).
double scrollToShow(int index, double share, double viewportWidth, double offset);
// The index a tab dropped at `dropX` moves to, counted before the dragged tab is taken out:
// the number of tab centres left of the drop point.
int dropIndex(const QList<double>& tabCentres, double dropX);

}  // namespace tab_view

enum class TabWidthBehavior { sizeToContent, equal, compact };

struct VMTabItem {
    QString label;
    std::function<QWidget*(QWidget* parent)> body;
    // None: the tab cannot be closed.
    std::function<void()> onClose;
};

struct VMTabViewConfig {
    int currentIndex = 0;
    std::function<void(int)> onChanged;
    QList<VMTabItem> tabs;
    std::function<void(int oldIndex, int newIndex)> onReorder;
    TabWidthBehavior tabWidthBehavior = TabWidthBehavior::equal;
    std::function<QWidget*(QWidget*)> header;
    std::function<QWidget*(QWidget*)> footer;
};

// Tabs under their content, as sheet tabs are. It owns no list of tabs: selecting, closing
// and moving are asked of the owner, who rebuilds the view.
class VMTabView : public QWidget {
    Q_OBJECT
public:
    VMTabView(VMTabViewConfig config, AppClock& clock, QWidget* parent = nullptr);
    ~VMTabView() override;

    void setConfig(VMTabViewConfig config);
    void close(int index);
    // Drops the tab `from` at x (strip coordinates), as a drag would.
    void dropTab(int from, double x);

    QList<QPushButton*> tabButtons() const { return _buttons; }
    QList<QWidget*> dividers() const { return _dividers; }
    QToolButton* backwardButton() const { return _backward; }
    QToolButton* forwardButton() const { return _forward; }
    QWidget* currentBody() const;
    std::optional<double> lockedWidth() const { return _lockedWidth; }
    double preferredWidth() const { return _preferred; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildStrip();
    void rebuildBody();
    void layoutTabs();
    void scrollBy(int shares);

    VMTabViewConfig _config;
    AppClock& _clock;
    QStackedWidget* _body;
    QWidget* _strip;
    QHBoxLayout* _stripRow;
    QScrollArea* _scroll;
    QWidget* _tabsHost;
    QToolButton* _backward;
    QToolButton* _forward;
    QList<QPushButton*> _buttons;
    QList<QWidget*> _dividers;
    double _preferred = tab_view::kMaxTabWidth;
    std::optional<double> _lockedWidth;
    std::unique_ptr<AppTimer> _closeTimer;
    int _dragFrom = -1;
};

// A small sectioned panel: titles on the left, the chosen title's body beside them.
class VMTab : public QWidget {
    Q_OBJECT
public:
    VMTab(QStringList titles, int width, QList<QWidget*> children, QWidget* parent = nullptr);
    void setChildren(QStringList titles, QList<QWidget*> children);
    int selectedIndex() const { return _selected; }
    QList<QPushButton*> titleButtons() const { return _titles; }
    void select(int index);

private:
    void rebuild(QStringList titles, QList<QWidget*> children);

    int _width;
    int _selected = 0;
    QList<QPushButton*> _titles;
    QWidget* _titleColumn;
    QStackedWidget* _bodies;
};
