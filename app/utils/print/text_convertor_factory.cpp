#include "utils/print/text_convertor_factory.h"

TextConvertorFactory::TextConvertorFactory() {
    registerConvertor(std::make_shared<DefaultTextConvertor>());
}

void TextConvertorFactory::registerConvertor(std::shared_ptr<TextConvertor> convertor) {
    const QString name = convertor->name();
    _convertors.insert(name, std::move(convertor));
}

void TextConvertorFactory::registerAll(const QList<std::shared_ptr<TextConvertor>>& convertors) {
    for (const std::shared_ptr<TextConvertor>& convertor : convertors)
        registerConvertor(convertor);
}

std::shared_ptr<TextConvertor> TextConvertorFactory::find(const QString& name) const {
    return _convertors.value(name);
}

void registerHomePageConvertors(TextConvertorFactory& factory) {
    factory.registerAll({std::make_shared<LocalVoTextConvertor>(),
                         std::make_shared<DictionaryTextConvertor>(),
                         std::make_shared<DecimalTextConvertor>()});
}
