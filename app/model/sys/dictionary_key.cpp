#include "model/sys/dictionary_key.h"

const EnumTable<DictionaryKey, QString>& dictionaryKeys() {
    // The wire code of each key is its name.
#define DICTIONARY_KEY_ROW(k) \
    { DictionaryKey::k, QStringLiteral(#k), QStringLiteral(#k), QString() }
    static const EnumTable<DictionaryKey, QString> table{
        DICTIONARY_KEY_ROW(basic_manage_area_type),
        DICTIONARY_KEY_ROW(basic_node_type),
        DICTIONARY_KEY_ROW(basic_unit_type),
        DICTIONARY_KEY_ROW(biz_alloc_sts),
        DICTIONARY_KEY_ROW(biz_alloc_type),
        DICTIONARY_KEY_ROW(biz_customer_finance_document_sts),
        DICTIONARY_KEY_ROW(biz_customer_receivable_sts),
        DICTIONARY_KEY_ROW(biz_order_has_finish_date),
        DICTIONARY_KEY_ROW(biz_stock_type),
        DICTIONARY_KEY_ROW(common_sts),
        DICTIONARY_KEY_ROW(machine_health_status),
        DICTIONARY_KEY_ROW(machine_status_event_result),
        DICTIONARY_KEY_ROW(machine_status_event_type),
        DICTIONARY_KEY_ROW(role_type),
    };
#undef DICTIONARY_KEY_ROW
    return table;
}

QString toString(DictionaryKey key) {
    return QStringLiteral("DictionaryKey.") + dictionaryKeys().name(key);
}
