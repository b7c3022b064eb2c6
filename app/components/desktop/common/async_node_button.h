#pragma once

#include <QPushButton>
#include <functional>

class QLabel;
class SingleValBLoCBase;
template <class T>
class SingleValBLoC;

// The footer entry "同步产品节点": the product-node sync glyph with a red badge holding the
// count of pending product-node changes while that count is above 0. A click opens the
// node sync dialog over the whole app, which `buildDialog` makes.
class AsyncNodeButton : public QPushButton {
    Q_OBJECT
public:
    using DialogFactory = std::function<QWidget*(QWidget* parent)>;

    AsyncNodeButton(SingleValBLoC<qint64>& pendingCount, DialogFactory buildDialog,
                    QWidget* parent = nullptr);

    QLabel* badge() const { return _badge; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    SingleValBLoC<qint64>& _count;
    DialogFactory _buildDialog;
    QLabel* _badge;
};
