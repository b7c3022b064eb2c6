#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class CalendarEditorState;
class QPushButton;
class QVBoxLayout;

// The dialog of a calendar editor: the zone line, the notice, the content (locked while a
// write is open or the user may not write) and the actions "关闭", "回读核对", the extra
// ones and "保存". Rebuilt whenever the editor or its session changes.
class CalendarEditorFrame : public QWidget {
    Q_OBJECT
public:
    using ContentBuilder = std::function<void(QVBoxLayout* column, QWidget* parent)>;
    using ActionsBuilder = std::function<QList<QPushButton*>(QWidget* parent)>;

    CalendarEditorFrame(std::shared_ptr<CalendarEditorState> state, QString title, ContentBuilder content,
                        ActionsBuilder extraActions = {}, std::function<bool()> allowReadControls = {},
                        QWidget* parent = nullptr);
    ~CalendarEditorFrame() override;

    CalendarEditorState& state() const { return *_state; }
    // The action button with that text, or null.
    QPushButton* action(const QString& text) const;
    QWidget* content() const { return _content; }
    QString noticeText() const;
    void rebuild();
    void rebuildSoon();

private:
    bool validateFields();

    std::shared_ptr<CalendarEditorState> _state;
    QString _title;
    ContentBuilder _build;
    ActionsBuilder _extra;
    std::function<bool()> _allowRead;
    QWidget* _body = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _column = nullptr;
    QList<QPushButton*> _actions;
};
