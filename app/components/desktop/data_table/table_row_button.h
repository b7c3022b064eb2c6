#pragma once

#include "components/desktop/data_table/row_button_item.h"

#include <QCoroTask>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

class WorkspaceControlState;

// A borderless link-style button: the icon (14) and the label; disabled without an action.
class TableHyperlinkButton : public QPushButton {
    Q_OBJECT
public:
    TableHyperlinkButton(const QString& label, const QIcon& icon, std::function<QCoro::Task<>()> onPressed,
                         QWidget* parent = nullptr);
};

// "更多 ▾": a menu of the remaining actions. It opens only while its window accepts input,
// and a chosen action runs only if the window is still the same and accepts input once the
// menu has closed.
class TableRowMoreButton : public QPushButton {
    Q_OBJECT
public:
    explicit TableRowMoreButton(QList<RowButtonItem> items, QWidget* parent = nullptr);
    ~TableRowMoreButton() override;

    void open();
    bool menuOpen() const;
    QMenu* menu() const { return _menu; }
    // Runs the entry as a choice from the menu would.
    void choose(int index);

private:
    QList<RowButtonItem> _items;
    WorkspaceControlState* _ws;
    QPointer<QMenu> _menu;
};

// The row's first `maxVisible` usable actions as link buttons; every later, disabled or
// `inMore` action goes into the "更多" menu.
class TableRowButton : public QWidget {
    Q_OBJECT
public:
    TableRowButton(int maxVisible, QList<RowButtonItem> items, QWidget* parent = nullptr);
    QList<TableHyperlinkButton*> buttons() const { return _buttons; }
    TableRowMoreButton* moreButton() const { return _more; }

private:
    QList<TableHyperlinkButton*> _buttons;
    TableRowMoreButton* _more = nullptr;
};
