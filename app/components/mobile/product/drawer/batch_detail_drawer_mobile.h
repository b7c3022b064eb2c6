#pragma once

#include "components/desktop/product/drawer/batch_detail_drawer.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QScrollArea;
class QToolButton;

// The batch detail as a page of the mobile layout: the same sections as the desktop
// drawer; choosing a related batch only highlights it, and going back closes the page.
class BatchDetialDrawerMobile : public QWidget {
    Q_OBJECT
public:
    BatchDetialDrawerMobile(MatBatchVo matBatchVo, std::optional<QString> itemId = {},
                            BatchDetailPorts ports = BatchDetailPorts::app(), QWidget* parent = nullptr);

    const MatBatchVo& matBatchVo() const { return _matBatchVo; }
    const std::optional<QString>& selectBatchId() const { return _selectBatchId; }
    bool showAllAllocations() const { return _showAllAllocations; }
    void setSelectBatchId(const QString& batchId);
    QCoro::Task<> loadBatchDetail();
    QCoro::Task<> loadAllAllocations();
    QToolButton* moreButton() const { return _more; }
    QToolButton* backButton() const { return _back; }
    QStringList shownTexts() const;

Q_SIGNALS:
    // The app bar's back navigation.
    void closeRequested();

private:
    void rebuild();

    MatBatchVo _matBatchVo;
    std::optional<QString> _itemId;
    BatchDetailPorts _ports;
    std::optional<QString> _selectBatchId;
    bool _isLoadingAll = false;
    bool _showAllAllocations = false;
    QToolButton* _back = nullptr;
    QToolButton* _more = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _body = nullptr;
};
