#pragma once

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

enum class CustomerAccountTab { receivable, receipt, advance };

// Counts the writes of the customer account dialog per tab: while any runs the whole
// dialog is locked. Several writes may overlap, also within one tab.
class CustomerAccountMutationCoordinator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool interactionLocked() const { return !_activeMutations.isEmpty(); }
    bool disposed() const { return _disposed; }

    template <class T>
    QCoro::Task<T> run(CustomerAccountTab tab, std::function<QCoro::Task<T>()> action) {
        const int number = begin(tab);
        QPointer<CustomerAccountMutationCoordinator> self(this);
        try {
            auto running = action();
            if constexpr (std::is_void_v<T>) {
                co_await std::move(running);
                if (self)
                    end(tab, number);
                co_return;
            } else {
                T result = co_await std::move(running);
                if (self)
                    end(tab, number);
                co_return result;
            }
        } catch (...) {
            if (self)
                end(tab, number);
            throw;
        }
    }

    // No listener hears of anything after this.
    void dispose() { _disposed = true; }

Q_SIGNALS:
    void changed();

private:
    int begin(CustomerAccountTab tab);
    void end(CustomerAccountTab tab, int number);

    QMap<CustomerAccountTab, QSet<int>> _activeMutations;
    int _sequence = 0;
    bool _disposed = false;
};

// One account tab's filters, selection and request serials.
class CustomerAccountTabState {
public:
    std::optional<QString> dateStart;
    std::optional<QString> dateEnd;
    QString code;
    std::optional<QString> status;
    std::optional<QString> selectedId;
    bool detailCollapsed = false;
    int requestSerial = 0;
    int detailRequestSerial = 0;

    int beginRequest() { return ++requestSerial; }
    int beginDetailRequest() { return ++detailRequestSerial; }
    void resetFilters();

    // The selected document when listed; else the only listed document with an id, which
    // becomes the selection; else nothing is selected.
    template <class T>
    std::optional<T> resolveSelection(const std::vector<T>& documents) {
        if (selectedId) {
            for (const T& document : documents) {
                if (document.id == selectedId)
                    return document;
            }
        }
        if (documents.size() == 1 && !documents.front().id.value_or(QString()).isEmpty()) {
            selectedId = documents.front().id;
            return documents.front();
        }
        selectedId.reset();
        return std::nullopt;
    }

    // Only looks: the document with the selected id, if listed.
    template <class T>
    std::optional<T> currentSelection(const std::vector<T>& documents) const {
        if (!selectedId)
            return std::nullopt;
        for (const T& document : documents) {
            if (document.id == selectedId)
                return document;
        }
        return std::nullopt;
    }
};
