#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class CommonPage;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pagination {

// The page a request for page `p` goes to: at most the page total, at least 1 (also when the
// list is empty and the total is 0, where clamping to the total would ask for page 0).
qint64 targetPage(qint64 p, qint64 pageTotal);
// " / 12页," at 300 or more, " / 12" from 180, nothing below.
QString pageCountText(int width, qint64 pageTotal);
// " 共37条" at 300 or more, nothing below.
QString totalText(int width, qint64 total);

}  // namespace pagination

// The compact pager under server-paged lists.
class Pagination : public QWidget {
    Q_OBJECT
public:
    Pagination(const CommonPage& page, std::function<void(qint64)> onChange, QWidget* parent = nullptr);

    // The owner's new page record: the box shows its page again.
    void setPage(const CommonPage& page);
    qint64 curPage() const { return _curPage; }
    void goTo(qint64 page);

    QPushButton* previousButton() const { return _previous; }
    QPushButton* nextButton() const { return _next; }
    QLineEdit* pageBox() const { return _box; }
    QLabel* pageCountLabel() const { return _count; }
    QLabel* totalLabel() const { return _total; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    qint64 _curPage = 1;
    qint64 _pageTotal = 0;
    qint64 _rows = 0;
    std::function<void(qint64)> _onChange;
    QPushButton* _previous;
    QPushButton* _next;
    QLineEdit* _box;
    QLabel* _count;
    QLabel* _total;
};

struct RadioItem {
    QString label;
    QVariant value;
    QString tooltip;
};

// Choices as radio buttons that wrap onto further lines.
class RadioButtonGroup : public QWidget {
    Q_OBJECT
public:
    RadioButtonGroup(QList<RadioItem> items, std::optional<QVariant> value,
                     std::function<void(const std::optional<QVariant>&)> onChanged,
                     QWidget* parent = nullptr);

    // A rebuild: a value other than the previous one wins; the same one keeps the user's choice.
    void setValue(const std::optional<QVariant>& value);
    std::optional<QVariant> marked() const { return _marked; }
    QList<class QRadioButton*> buttons() const;

private:
    void refresh();

    QList<RadioItem> _items;
    std::optional<QVariant> _value;
    std::optional<QVariant> _marked;
    std::function<void(const std::optional<QVariant>&)> _onChanged;
};

// A segmented toggle of labels, one of them on; keeps no selection of its own.
class ButtonGroup : public QWidget {
    Q_OBJECT
public:
    ButtonGroup(int selectedIndex, const QStringList& labels, std::function<void(int)> onChanged,
                QWidget* parent = nullptr);
    void setSelectedIndex(int index);
    QList<QPushButton*> buttons() const { return _buttons; }

private:
    QList<QPushButton*> _buttons;
    int _selected = 0;
    std::function<void(int)> _onChanged;
};
