#pragma once

#include "model/biz/item_score_weight_vo.h"

#include <QFrame>
#include <QWidget>
#include <functional>
#include <memory>

class QSlider;
class QVariantAnimation;
class SearchDataHolder;

// The two colours of the due-date and the waiting-work part.
inline constexpr QRgb kScoreDueDateColor = 0xFF85B6F9;
inline constexpr QRgb kScoreWaitingWorkColor = 0xFFB5F5C8;

// The weights stored in a product list's search holder, or the default of all 1.0.
ItemScoreWeightVo scoreWeightsOf(const SearchDataHolder& holder);
void storeScoreWeights(SearchDataHolder& holder, const ItemScoreWeightVo& weights);
ItemScoreWeightVo scoreWeightsFromJson(const JsonValue& json);

// Two small bars of a product's due-date and waiting-work scores against a maximum.
class MiniBarChart : public QWidget {
    Q_OBJECT
public:
    MiniBarChart(double first, double second, double maximum, QWidget* parent = nullptr);
    void setValues(double first, double second);
    // The bar heights the chart is heading for.
    double targetHeight(int bar) const;
    QSize sizeHint() const override { return {25, 25}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _values[2] = {0, 0};
    double _maximum = 1;
    double _shown[2] = {0, 0};
    double _from[2] = {0, 0};
    QVariantAnimation* _animation = nullptr;
};

// The weight dialog "修改排序权重": two sliders from 0 to 1 in steps of 0.1, on a copy.
class ItemScoreWeightSettingDialog : public QWidget {
    Q_OBJECT
public:
    explicit ItemScoreWeightSettingDialog(ItemScoreWeightVo weights, QWidget* parent = nullptr);
    const ItemScoreWeightVo& edited() const { return _edited; }
    QSlider* orderSlider() const { return _order; }
    QSlider* processSlider() const { return _process; }

Q_SIGNALS:
    void confirmed(const ItemScoreWeightVo& weights);
    void cancelled();

private:
    ItemScoreWeightVo _edited;
    QSlider* _order = nullptr;
    QSlider* _process = nullptr;
};

// The list header's button: the two weights as bars; opens the dialog and, when it gives
// weights, stores them in the holder and calls back.
class ScoreWeightButton : public QFrame {
    Q_OBJECT
public:
    using OpenDialog = std::function<void(ScoreWeightButton* button, ItemScoreWeightVo current,
                                          std::function<void(std::optional<ItemScoreWeightVo>)> done)>;
    ScoreWeightButton(std::shared_ptr<SearchDataHolder> holder, std::function<void()> onChanged,
                      QWidget* parent = nullptr);
    // Tests and other hosts replace how the dialog is shown.
    void setOpenDialog(OpenDialog open) { _open = std::move(open); }
    void press();
    // The fill of the two bars (0 to 1) as drawn now.
    std::pair<double, double> fills() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<SearchDataHolder> _holder;
    std::function<void()> _onChanged;
    OpenDialog _open;
};
