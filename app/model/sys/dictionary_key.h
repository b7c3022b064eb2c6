#pragma once

#include "utils/enum_table.h"

#include <QString>

// Server dictionary types that screens name in code; each name is the type name.
enum class DictionaryKey {
    basic_manage_area_type,
    basic_node_type,
    basic_unit_type,
    biz_alloc_sts,
    biz_alloc_type,
    biz_customer_finance_document_sts,
    biz_customer_receivable_sts,
    biz_order_has_finish_date,
    biz_stock_type,
    common_sts,
    machine_health_status,
    machine_status_event_result,
    machine_status_event_type,
    role_type,
};

const EnumTable<DictionaryKey, QString>& dictionaryKeys();
// "DictionaryKey." followed by the name.
QString toString(DictionaryKey key);
