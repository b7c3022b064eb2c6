#pragma once

#include <QWidget>
#include <memory>

class BasicDataSourceAsync;
class QCheckBox;
class QLineEdit;
class SearchDataHolder;

// The order list's order-number box: leaving it sets "like#code#3" (an empty text removes
// it) and reloads when that changed the conditions; "可发货" keeps only orders that can ship.
class OrderCodeSearch : public QWidget {
    Q_OBJECT
public:
    OrderCodeSearch(std::shared_ptr<SearchDataHolder> holder, BasicDataSourceAsync* source, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return _edit; }
    QCheckBox* shippableSwitch() const { return _shippable; }
    // What leaving the box does.
    void commit();
    void setShippable(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncFromHolder();

    std::shared_ptr<SearchDataHolder> _holder;
    BasicDataSourceAsync* _source;
    QLineEdit* _edit = nullptr;
    QCheckBox* _shippable = nullptr;
};
