#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right (or packed to the right) and wraps onto further lines
// when the width runs out: the chips, option buttons and card actions of the mobile lists.
class MobileFlowLayout : public QLayout {
public:
    explicit MobileFlowLayout(QWidget* parent = nullptr, int hSpacing = 6, int vSpacing = 4,
                              Qt::Alignment alignment = Qt::AlignLeft);
    ~MobileFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // Deletes every item and its widget.
    void clear();

private:
    int doLayout(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _hSpacing;
    int _vSpacing;
    Qt::Alignment _flowAlignment;
};
