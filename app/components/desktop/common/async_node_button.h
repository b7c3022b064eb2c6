#pragma once

#include <QPushButton>

class QLabel;
class SingleValBLoCBase;
template <class T>
class SingleValBLoC;

// The footer entry "同步产品节点": the product-node sync glyph with a red badge holding the
// count of pending product-node changes while that count is above 0. A click opens the
// node sync dialog ("AsyncNodeDialog") over the whole app.
class AsyncNodeButton : public QPushButton {
    Q_OBJECT
public:
    explicit AsyncNodeButton(SingleValBLoC<qint64>& pendingCount, QWidget* parent = nullptr);

    QLabel* badge() const { return _badge; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    SingleValBLoC<qint64>& _count;
    QLabel* _badge;
};
