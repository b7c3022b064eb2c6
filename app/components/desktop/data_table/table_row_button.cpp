#include "components/desktop/data_table/table_row_button.h"

#include "components/desktop/navigation/workspace_controls.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>

TableHyperlinkButton::TableHyperlinkButton(const QString& label, const QIcon& icon,
                                           std::function<QCoro::Task<>()> onPressed, QWidget* parent)
    : QPushButton(icon.isNull() ? label : QStringLiteral(" ") + label, parent) {
    setObjectName(QStringLiteral("tableHyperlinkButton"));
    setIcon(icon);
    setIconSize(QSize(14, 14));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: #3780F4; padding: 0 2px; } "
                       "QPushButton:disabled { color: #C0C4CC; }"));
    setEnabled(static_cast<bool>(onPressed));
    if (onPressed)
        connect(this, &QPushButton::clicked, this, [onPressed] { startDetached(onPressed()); });
}

TableRowMoreButton::TableRowMoreButton(QList<RowButtonItem> items, QWidget* parent)
    : QPushButton(QStringLiteral("更多 ▾"), parent)
    , _items(std::move(items))
    , _ws(new WorkspaceControlState(this, [this] {
        if (_menu)
            _menu->close();
    })) {
    setObjectName(QStringLiteral("tableRowMoreButton"));
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton { border: none; color: #3780F4; padding: 0 2px; }"));
    connect(this, &QPushButton::clicked, this, &TableRowMoreButton::open);
}

TableRowMoreButton::~TableRowMoreButton() {
    // A menu still closing must not run its action for a button that is gone.
    _ws->invalidateWorkspaceControlRequests();
    if (_menu)
        _menu->deleteLater();
}

bool TableRowMoreButton::menuOpen() const {
    return _menu && _menu->isVisible();
}

void TableRowMoreButton::open() {
    if (!_ws->controlInteractive() || menuOpen())
        return;
    if (_menu)
        _menu->deleteLater();
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("tableRowMoreMenu"));
    for (int i = 0; i < _items.size(); ++i) {
        QAction* action = _menu->addAction(_items[i].icon, _items[i].label);
        action->setEnabled(!_items[i].disabled && _items[i].onPressed);
        connect(action, &QAction::triggered, this, [this, i] { choose(i); });
    }
    _menu->popup(mapToGlobal(QPoint(0, height())));
}

void TableRowMoreButton::choose(int index) {
    if (index < 0 || index >= _items.size() || _items[index].disabled || !_items[index].onPressed)
        return;
    const std::function<bool()> stillWanted = _ws->captureControlRequest();
    const std::function<QCoro::Task<>()> action = _items[index].onPressed;
    if (_menu)
        _menu->close();
    // One empty turn of the event loop, so the menu is gone before the action runs.
    QPointer<TableRowMoreButton> self(this);
    QTimer::singleShot(0, this, [self, stillWanted, action] {
        if (self && stillWanted())
            startDetached(action());
    });
}

RowButtonSplit splitRowButtons(int maxVisible, QList<RowButtonItem> items) {
    RowButtonSplit split;
    for (RowButtonItem& item : items) {
        if (split.links.size() >= maxVisible || item.disabled || item.inMore)
            split.more.append(std::move(item));
        else
            split.links.append(std::move(item));
    }
    return split;
}

TableRowButton::TableRowButton(int maxVisible, QList<RowButtonItem> items, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tableRowButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    RowButtonSplit split = splitRowButtons(maxVisible, std::move(items));
    for (const RowButtonItem& item : split.links) {
        auto* b = new TableHyperlinkButton(item.label, item.icon, item.onPressed, this);
        row->addWidget(b);
        _buttons.append(b);
    }
    if (!split.more.isEmpty()) {
        _more = new TableRowMoreButton(std::move(split.more), this);
        row->addWidget(_more);
    }
    row->addStretch(1);
}
