#include "ai_harness/application/message_reference_reader.h"

#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/adapters/storage/work_turn_repository_port.h"
#include "ai_harness/core/shared_definition_index.h"
#include "ai_harness/core/shared_definitions.h"
#include "ai_harness/core/work_projection.h"
#include "utils/anchored_regex.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <utility>

namespace {

const QRegularExpression& messageReferenceReaderBusinessSyntax() {
    static const QRegularExpression syntax = anchoredRegex(
        QStringLiteral(R"([IFQRSVG](?:[1-9][0-9]*|_[0-9a-f]{48}_[1-9][0-9]*)(?:\.[1-9][0-9]*)*)"));
    return syntax;
}

const QRegularExpression& messageReferenceReaderFileSyntax() {
    static const QRegularExpression syntax = anchoredRegex(QStringLiteral("X[1-9][0-9]*"));
    return syntax;
}

const QRegularExpression& messageReferenceReaderMemorySyntax() {
    static const QRegularExpression syntax = anchoredRegex(QStringLiteral("M_[0-9a-f]{48}"));
    return syntax;
}

using MessageReferenceReaderMap = ReferenceInspections;

// The state one read builds while it replays the history.
struct MessageReferenceReaderPass {
    MessageReferenceAnchor anchor;
    ReferenceInspections result;
    SharedDefinitionIndex index;
    QHash<QString, JsonObject> callArguments;  // call id -> {"name": tool, ...arguments}
};

bool messageReferenceReaderIsBusiness(const JsonValue& value) {
    return value.isString() && messageReferenceReaderBusinessSyntax().match(value.toString()).hasMatch();
}

// A present member that is not a list is a defect of the stored output.
const JsonArray& messageReferenceReaderList(const JsonObject& output, const char* key) {
    static const JsonArray empty;
    const JsonValue* value = output.find(QString::fromLatin1(key));
    if (!value || value->isNull())
        return empty;
    if (!value->isArray())
        throw FormatException(u"Stored tool output member must be a list: " + QString::fromLatin1(key));
    return value->toArray();
}

const JsonObject* messageReferenceReaderFirstWith(const JsonArray& list, QStringView key,
                                                  const QString& reference) {
    for (const JsonValue& element : list) {
        if (const JsonObject* object = element.asObject();
            object && object->value(key) == JsonValue(reference))
            return object;
    }
    return nullptr;
}

// Views, forms and queries are read at their children; other records stand for themselves.
void messageReferenceReaderPutChild(ReferenceInspections& result, const QString& reference,
                                    const ReferenceInspectionPtr& owner) {
    if (owner->as<ViewInspection>() || owner->as<FormInspection>() || owner->as<QueryInspection>())
        result.putFocused(reference, owner);
    else
        result.put(reference, owner);
}

void messageReferenceReaderChildren(const JsonValue& value, QString parent,
                                    const ReferenceInspectionPtr& owner, ReferenceInspections& result,
                                    const std::optional<QStringList>& declaredRowFields = std::nullopt) {
    if (const JsonArray* list = value.asArray()) {
        for (const JsonValue& element : *list)
            messageReferenceReaderChildren(element, parent, owner, result, declaredRowFields);
        return;
    }
    const JsonObject* object = value.asObject();
    if (!object)
        return;
    const JsonValue& reference = object->value(u"reference");
    if (reference.isString() && reference.toString().startsWith(parent + u'.') &&
        messageReferenceReaderIsBusiness(reference) &&
        (declaredRowFields || object->contains(u"operations") || object->contains(u"row_catalog"))) {
        messageReferenceReaderPutChild(result, reference.toString(), owner);
        parent = reference.toString();
    }
    static const QSet<QString> skipped{"fields",           "value", "values", "available_choices",
                                       "business_choices", "memo",  "context"};
    for (const auto& [key, member] : *object) {
        if (skipped.contains(key) || (declaredRowFields && declaredRowFields->contains(key)))
            continue;
        std::optional<QStringList> declared;
        if (key == u"rows") {
            if (const JsonObject* catalog = object->value(u"row_catalog").asObject())
                declared = catalog->keys();
        }
        messageReferenceReaderChildren(member, parent, owner, result, declared);
    }
}

void messageReferenceReaderQueryRows(const JsonObject& resultObject, const ReferenceInspectionPtr& inspection,
                                     ReferenceInspections& result) {
    const JsonArray* columns = resultObject.value(u"columns").asArray();
    const JsonArray* rows = resultObject.value(u"rows").asArray();
    if (!columns || !rows)
        return;
    qsizetype position = -1;
    for (qsizetype i = 0; i < columns->size() && position < 0; ++i) {
        if (columns->at(i) == JsonValue("reference"))
            position = i;
    }
    if (position < 0)
        return;
    const QString prefix = resultObject.value(u"reference").isString()
                               ? resultObject.value(u"reference").toString() + u'.'
                               : QString();
    bool namesChecked = false;
    for (const JsonValue& row : *rows) {
        const JsonArray* cells = row.asArray();
        if (!cells || cells->size() != columns->size())
            continue;
        const JsonValue& reference = cells->at(position);
        if (prefix.isEmpty() || !reference.isString() || !reference.toString().startsWith(prefix) ||
            !messageReferenceReaderIsBusiness(reference))
            continue;
        messageReferenceReaderPutChild(result, reference.toString(), inspection);
        if (!namesChecked) {
            for (const JsonValue& column : *columns) {
                if (!column.isString())
                    throw FormatException(QStringLiteral("Query result column name must be a text"));
            }
            namesChecked = true;
        }
        // Only a cell holding an object or a list can name references below the row.
        if (std::none_of(cells->begin(), cells->end(),
                         [](const JsonValue& cell) { return cell.isObject() || cell.isArray(); }))
            continue;
        JsonObject object;
        for (qsizetype i = 0; i < columns->size(); ++i)
            object.insert(columns->at(i).toString(), cells->at(i));
        messageReferenceReaderChildren(object, reference.toString(), inspection, result);
    }
}

QString messageReferenceReaderQueryIdentity(const JsonObject& query) {
    JsonObject identity;
    for (const char* key : {"type", "definition", "conditions", "sort", "scope"})
        identity.appendUnique(QString::fromLatin1(key), query.value(QString::fromLatin1(key)));
    return SharedDefinitions::canonical(identity);
}

struct MessageReferenceReaderItem {
    const WorkTurnProjection& turn;
    const WorkTurnItemProjection& item;
    const JsonObject& payload;
};

void messageReferenceReaderQuery(MessageReferenceReaderPass& pass, const MessageReferenceReaderItem& at,
                                 const JsonObject& output, const JsonObject& unexpanded,
                                 bool expansionFailed) {
    const JsonValue& q = output.value(u"query");
    JsonObject query;
    if (const JsonObject* object = q.asObject()) {
        query = *object;
    } else if (q.isString()) {
        for (const char* key : {"type", "conditions", "sort", "scope", "issues", "supported_fields"}) {
            if (const JsonValue* member = output.find(QString::fromLatin1(key)))
                query.appendUnique(QString::fromLatin1(key), *member);
        }
        query.insert(QStringLiteral("reference"), q);
    } else {
        return;
    }
    const JsonValue& referenceValue = query.value(u"reference");
    if (!messageReferenceReaderIsBusiness(referenceValue))
        return;
    const QString reference = referenceValue.toString();
    const ReferenceInspectionPtr previous = pass.result.value(reference);
    const QueryInspection* previousQuery = previous ? previous->as<QueryInspection>() : nullptr;
    const QString callId =
        at.payload.value(u"call_id").isString() ? at.payload.value(u"call_id").toString() : QString();
    const JsonObject arguments = pass.callArguments.value(callId);
    if (!previousQuery && arguments.value(u"name") == JsonValue("query_create")) {
        const JsonValue& source = arguments.value(u"source");
        query.insert(QStringLiteral("scope"),
                     source.isString() && pass.result.contains(source.toString())
                         ? JsonObject{{"source", source}}
                         : JsonObject{{"description", "已注册集合范围；只按本条观察的固定条件解释"}});
    }
    if (previousQuery) {
        for (const char* key :
             {"scope", "available_conditions", "available_sort_fields", "result_modes", "grouping"}) {
            const QString name = QString::fromLatin1(key);
            if (!query.contains(name) && previous->data().contains(name))
                query.insert(name, previous->data().value(name));
        }
    }
    std::optional<QString> definition;
    if (const JsonObject* raw = unexpanded.value(u"query").asObject()) {
        if (raw->value(u"definition").isString())
            definition = raw->value(u"definition").toString();
    } else if (previousQuery) {
        definition = previousQuery->definition;
    }
    const bool same =
        previousQuery && previousQuery->definition == definition &&
        messageReferenceReaderQueryIdentity(previous->data()) == messageReferenceReaderQueryIdentity(query);
    auto inspection = std::make_shared<ReferenceInspection>();
    inspection->anchor = pass.anchor;
    inspection->reference = reference;
    inspection->observedAt = at.item.completedAt();
    inspection->itemId = at.item.id();
    inspection->incomplete = expansionFailed || !definition || query.contains(u"definition");
    inspection->frozen = std::make_shared<const JsonObject>(std::move(query));
    inspection->details = QueryInspection{same ? previousQuery->observations : QList<CanonicalObservation>{},
                                          definition, callId, at.turn.id()};
    pass.result.put(reference, std::move(inspection));
}

void messageReferenceReaderResults(MessageReferenceReaderPass& pass, const MessageReferenceReaderItem& at,
                                   const JsonObject& output) {
    const QString callId =
        at.payload.value(u"call_id").isString() ? at.payload.value(u"call_id").toString() : QString();
    for (const char* member : {"result", "summary"}) {
        const JsonObject* resultObject = output.value(QString::fromLatin1(member)).asObject();
        if (!resultObject || !resultObject->value(u"query").isString())
            continue;
        const QString queryReference = resultObject->value(u"query").toString();
        const ReferenceInspectionPtr owner = pass.result.value(queryReference);
        const QueryInspection* query = owner ? owner->as<QueryInspection>() : nullptr;
        if (!query)
            continue;
        const CanonicalObservation observation{at.item.id()};
        auto updated = std::make_shared<ReferenceInspection>(*owner);
        QueryInspection details = *query;
        details.callId = callId;
        details.turnId = at.turn.id();
        details.observations.append(observation);
        updated->details = details;
        pass.result.put(queryReference, updated);

        const JsonValue& resultReference = resultObject->value(u"reference");
        if (!messageReferenceReaderIsBusiness(resultReference))
            continue;
        auto inspection = std::make_shared<ReferenceInspection>();
        inspection->anchor = pass.anchor;
        inspection->reference = resultReference.toString();
        inspection->frozen = owner->frozen;
        inspection->incomplete = owner->incomplete;
        inspection->observedAt = at.item.completedAt();
        inspection->itemId = at.item.id();
        inspection->details = QueryInspection{{observation}, query->definition, callId, at.turn.id()};
        ReferenceInspectionPtr shared = std::move(inspection);
        pass.result.put(resultReference.toString(), shared);
        messageReferenceReaderQueryRows(*resultObject, shared, pass.result);
    }
}

void messageReferenceReaderViews(MessageReferenceReaderPass& pass, const MessageReferenceReaderItem& at,
                                 const JsonObject& output) {
    QList<const JsonObject*> views;
    if (const JsonObject* view = output.value(u"view").asObject())
        views.append(view);
    for (const JsonValue& element : messageReferenceReaderList(output, "results")) {
        if (const JsonObject* object = element.asObject())
            views.append(object);
    }
    for (const JsonObject* view : views) {
        const JsonValue& reference = view->value(u"reference");
        if (!messageReferenceReaderIsBusiness(reference))
            continue;
        auto inspection = std::make_shared<ReferenceInspection>();
        inspection->anchor = pass.anchor;
        inspection->reference = reference.toString();
        inspection->frozen = std::make_shared<const JsonObject>(*view);
        inspection->observedAt = at.item.completedAt();
        inspection->itemId = at.item.id();
        inspection->details = ViewInspection{};
        ReferenceInspectionPtr shared = std::move(inspection);
        pass.result.put(reference.toString(), shared);
        messageReferenceReaderChildren(shared->data(), reference.toString(), shared, pass.result);
    }
}

void messageReferenceReaderForms(MessageReferenceReaderPass& pass, const MessageReferenceReaderItem& at,
                                 const JsonObject& output, const JsonObject& unexpanded,
                                 bool expansionFailed) {
    const JsonArray& forms = messageReferenceReaderList(output, "forms");
    const JsonArray& receipts = messageReferenceReaderList(output, "receipts");
    const JsonArray& outcomes = messageReferenceReaderList(output, "save_outcomes");
    QStringList gathered;
    const auto gather = [&gathered](const JsonArray& list, QStringView key) {
        for (const JsonValue& element : list) {
            const JsonObject* object = element.asObject();
            if (object && object->value(key).isString() && !gathered.contains(object->value(key).toString()))
                gathered.append(object->value(key).toString());
        }
    };
    gather(forms, u"reference");
    gather(receipts, u"form");
    gather(outcomes, u"form");
    const JsonArray* unexpandedForms = unexpanded.value(u"forms").asArray();
    for (const QString& reference : gathered) {
        if (!messageReferenceReaderIsBusiness(JsonValue(reference)))
            continue;
        const JsonObject* entry = messageReferenceReaderFirstWith(forms, u"reference", reference);
        const JsonObject* receipt = messageReferenceReaderFirstWith(receipts, u"form", reference);
        const JsonObject* outcome = messageReferenceReaderFirstWith(outcomes, u"form", reference);
        const JsonObject* raw =
            unexpandedForms ? messageReferenceReaderFirstWith(*unexpandedForms, u"reference", reference)
                            : nullptr;
        const ReferenceInspectionPtr previous = pass.result.value(reference);
        const FormInspection* previousForm = previous ? previous->as<FormInspection>() : nullptr;

        auto inspection = std::make_shared<ReferenceInspection>();
        inspection->anchor = pass.anchor;
        inspection->reference = reference;
        if (entry)
            inspection->frozen = std::make_shared<const JsonObject>(*entry);
        else if (previousForm)
            inspection->frozen = previous->frozen;
        else
            inspection->frozen = std::make_shared<const JsonObject>(JsonObject{{"reference", reference}});
        const bool fresh = entry || !previous;
        inspection->observedAt = fresh ? at.item.completedAt() : previous->observedAt;
        inspection->itemId = fresh ? at.item.id() : previous->itemId;
        FormInspection details;
        if (raw && raw->value(u"definition").isString())
            details.definition = raw->value(u"definition").toString();
        else if (previousForm)
            details.definition = previousForm->definition;
        if (receipt)
            details.receipt = *receipt;
        else if (previousForm)
            details.receipt = previousForm->receipt;
        const ReferenceInspectionPtr saved =
            receipt && receipt->value(u"result_reference").isString()
                ? pass.result.value(receipt->value(u"result_reference").toString())
                : nullptr;
        if (saved)
            details.result = saved->data();
        else if (previousForm)
            details.result = previousForm->result;
        if (outcome)
            details.saveOutcome = *outcome;
        if (expansionFailed || (!entry && !previousForm) || !inspection->data().value(u"fields").isObject() ||
            inspection->data().contains(u"definition"))
            inspection->incomplete = true;
        else if (!raw || !raw->contains(u"definition"))
            inspection->incomplete = !(previousForm && previousForm->definition);
        inspection->details = std::move(details);

        pass.result.removeBelow(reference);
        ReferenceInspectionPtr shared = std::move(inspection);
        pass.result.put(reference, shared);
        messageReferenceReaderChildren(shared->data(), reference, shared, pass.result);
    }
}

}  // namespace

QString ReferenceInspection::type() const {
    const JsonValue& value = data().value(u"type");
    return value.isString() ? value.toString() : QString();
}

JsonObject ReferenceInspection::toJson() const {
    static const char* const kinds[] = {"input", "file", "query", "form", "view", "memory_document"};
    JsonObject json{{"kind", kinds[details.index()]},
                    {"reference", reference},
                    {"focus", focus ? JsonValue(*focus) : JsonValue()},
                    {"item_id", itemId},
                    {"incomplete", incomplete}};
    if (const QueryInspection* query = as<QueryInspection>()) {
        json.insert(QStringLiteral("observations"), qint64(query->observations.size()));
        json.insert(QStringLiteral("definition"),
                    query->definition ? JsonValue(*query->definition) : JsonValue());
    }
    if (const FormInspection* form = as<FormInspection>()) {
        json.insert(QStringLiteral("definition"),
                    form->definition ? JsonValue(*form->definition) : JsonValue());
        json.insert(QStringLiteral("receipt"), form->receipt ? JsonValue(*form->receipt) : JsonValue());
        json.insert(QStringLiteral("result"), form->result ? JsonValue(*form->result) : JsonValue());
        json.insert(QStringLiteral("save_outcome"),
                    form->saveOutcome ? JsonValue(*form->saveOutcome) : JsonValue());
    }
    json.insert(QStringLiteral("data"), data());
    return json;
}

QStringList ReferenceInspections::references() const {
    QStringList out;
    out.reserve(_slotOf.size());
    for (const Slot& slot : _slots) {
        if (slot.inspection)
            out.append(slot.reference);
    }
    return out;
}

ReferenceInspectionPtr ReferenceInspections::value(const QString& reference) const {
    const auto found = _slotOf.constFind(reference);
    if (found == _slotOf.cend())
        return nullptr;
    const Slot& slot = _slots[size_t(*found)];
    if (!slot.focused)
        return slot.inspection;
    auto copy = std::make_shared<ReferenceInspection>(*slot.inspection);
    copy->focus = reference;
    return copy;
}

void ReferenceInspections::put(const QString& reference, ReferenceInspectionPtr inspection) {
    place(reference, std::move(inspection), false);
}

void ReferenceInspections::putFocused(const QString& reference, ReferenceInspectionPtr owner) {
    place(reference, std::move(owner), true);
}

void ReferenceInspections::place(const QString& reference, ReferenceInspectionPtr inspection, bool focused) {
    // One lookup whether the reference is new or not.
    const qsizetype known = _slotOf.size();
    qsizetype& slotIndex = _slotOf[reference];
    if (_slotOf.size() == known) {
        Slot& slot = _slots[size_t(slotIndex)];
        slot.inspection = std::move(inspection);
        slot.focused = focused;
        return;
    }
    const qsizetype index = qsizetype(_slots.size());
    slotIndex = index;
    _slots.push_back(Slot{reference, std::move(inspection), focused});
    if (const qsizetype dot = reference.indexOf(u'.'); dot > 0) {
        const QStringView root = QStringView(reference).left(dot);
        if (root != _lastRoot)
            _lastRoot = root.toString();
        _below[_lastRoot].push_back(index);
    }
}

void ReferenceInspections::remove(const QString& reference) {
    const auto found = _slotOf.constFind(reference);
    if (found == _slotOf.cend())
        return;
    Slot& slot = _slots[size_t(*found)];
    _slotOf.erase(found);
    slot = Slot{};
}

void ReferenceInspections::removeBelow(const QString& root) {
    const QString prefix = root + u'.';
    const QString top = root.section(u'.', 0, 0);
    std::vector<qsizetype> kept;
    for (const qsizetype index : _below.take(top)) {
        const Slot& slot = _slots[size_t(index)];
        if (!slot.inspection)
            continue;
        if (slot.reference.startsWith(prefix))
            remove(QString(slot.reference));
        else
            kept.push_back(index);
    }
    if (!kept.empty())
        _below.insert(top, std::move(kept));
}

void ReferenceInspections::removeIf(const std::function<bool(const ReferenceInspection&)>& predicate) {
    for (const Slot& slot : _slots) {
        if (slot.inspection && predicate(*slot.inspection))
            remove(QString(slot.reference));
    }
}

MessageReferenceReader::MessageReferenceReader(WorkTurnRepositoryPort& storage,
                                               PublishedFileLoader publishedFiles,
                                               MemoryPermission canReadMemory)
    : _storage(storage)
    , _publishedFiles(std::move(publishedFiles))
    , _canReadMemory(std::move(canReadMemory)) {}

MessageReferenceReader::MessageReferenceReader(ApplicationAiHarnessStorage& storage,
                                               MemoryPermission canReadMemory)
    : MessageReferenceReader(storage, publishedFilesOf(storage), std::move(canReadMemory)) {}

MessageReferenceReader::PublishedFileLoader MessageReferenceReader::publishedFilesOf(
    ApplicationAiHarnessStorage& storage) {
    // Not a coroutine itself: the store is asked at once, nothing of the closure is kept.
    return [&storage](QString reference, QString workId) {
        return storage.loadPublishedWorkFile(std::move(workId), std::move(reference));
    };
}

bool MessageReferenceReader::isBusinessReference(const QString& text) {
    return messageReferenceReaderBusinessSyntax().match(text).hasMatch();
}

bool MessageReferenceReader::isFileReference(const QString& text) {
    return messageReferenceReaderFileSyntax().match(text).hasMatch();
}

bool MessageReferenceReader::isMessageReference(const QString& text) {
    return isBusinessReference(text) || isFileReference(text) ||
           messageReferenceReaderMemorySyntax().match(text).hasMatch();
}

bool MessageReferenceReader::safeFileName(const QString& name, WorkFileFormat format) {
    if (name.isEmpty() || name.size() > 200 || name != name.trimmed() || name.contains(u".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F || QStringView(u"/\\:<>\"|?*").contains(c))
            return false;
    }
    return name.toLower().endsWith(u'.' + workFileFormats().name(format));
}

QCoro::Task<ReferenceInspections> MessageReferenceReader::read(MessageReferenceAnchor anchor) const {
    auto loadWork = _storage.loadWorkProjection(anchor.workId);
    const std::optional<WorkProjection> work = co_await std::move(loadWork);
    if (!work)
        co_return ReferenceInspections();
    const QList<WorkTurnProjection>& turns = work->turns();
    if (std::none_of(turns.begin(), turns.end(),
                     [&](const WorkTurnProjection& turn) { return turn.id() == anchor.turnId; }))
        co_return ReferenceInspections();

    MessageReferenceReaderPass pass{anchor, {}, {}, {}};
    const bool persistent = bool(_publishedFiles);
    for (const WorkTurnProjection& turn : turns) {
        const bool anchorTurn = turn.id() == anchor.turnId;
        if (const std::optional<WorkInputMessage>& input = turn.fields().userInput) {
            for (const WorkInputAttachment& attachment : input->attachments) {
                auto inspection = std::make_shared<ReferenceInspection>();
                inspection->anchor = anchor;
                inspection->reference = attachment.identity.reference;
                inspection->frozen = std::make_shared<const JsonObject>(attachment.observation);
                inspection->observedAt = turn.fields().startedAt;
                inspection->itemId = u"user:" + turn.id();
                inspection->details = InputInspection{attachment.identity};
                pass.result.put(attachment.identity.reference, std::move(inspection));
            }
        }
        auto loadItems = _storage.loadTurnItemsForReplay(anchor.workId, turn.id());
        QList<WorkTurnItemProjection> items = co_await std::move(loadItems);
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a.replaySequence() < b.replaySequence();
        });
        QHash<QString, QString> functionCalls;  // item id -> call id, of this turn so far
        for (const WorkTurnItemProjection& item : items) {
            if (anchorTurn && item.replaySequence() > anchor.position)
                break;
            const JsonObject payload = item.item();
            const QString type =
                payload.value(u"type").isString() ? payload.value(u"type").toString() : QString();
            const JsonValue& callIdValue = payload.value(u"call_id");
            if (type == u"function_call" && callIdValue.isString()) {
                functionCalls.insert(item.id(), callIdValue.toString());
                if (const QString* arguments = payload.value(u"arguments").asString()) {
                    try {
                        const JsonValue decoded = JsonReader::parse(QStringView(*arguments));
                        if (const JsonObject* object = decoded.asObject()) {
                            JsonObject remembered{{"name", payload.value(u"name")}};
                            for (const auto& [key, value] : *object)
                                remembered.insert(key, value);
                            pass.callArguments.insert(callIdValue.toString(), std::move(remembered));
                        }
                    } catch (const FormatException&) {
                    }
                }
                continue;
            }
            if (type != u"function_call_output" || !payload.value(u"output").isString())
                continue;
            const std::optional<JsonObject> unexpanded =
                SharedDefinitions::decodeOutput(payload.value(u"output").toString());
            if (!unexpanded)
                continue;
            JsonObject output;
            bool expansionFailed = false;
            try {
                output = pass.index.expand(*unexpanded);
            } catch (const FormatException&) {
                output = *unexpanded;
                expansionFailed = true;
            }
            const MessageReferenceReaderItem at{turn, item, payload};

            const WorkCapabilityCallProjection* call = nullptr;
            for (const WorkCapabilityCallProjection& each : turn.fields().capabilityCalls) {
                if (callIdValue.isString() && each.callId == callIdValue.toString() &&
                    each.status == WorkCapabilityCallStatus::succeeded &&
                    each.functionOutputItemId == item.id())
                    call = &each;
            }
            const bool owned = call && (persistent || !item.memoryDocumentReferences().isEmpty()) &&
                               functionCalls.value(call->functionCallItemId) == call->callId;
            if (owned) {
                for (const MemoryDocumentReference& document : item.memoryDocumentReferences()) {
                    auto inspection = std::make_shared<ReferenceInspection>();
                    inspection->anchor = anchor;
                    inspection->reference = document.reference;
                    inspection->frozen = std::make_shared<const JsonObject>(document.publicFields());
                    inspection->observedAt = item.completedAt();
                    inspection->itemId = item.id();
                    inspection->details = MemoryDocumentInspection{document};
                    pass.result.put(document.reference, std::move(inspection));
                }
            }
            if (owned && persistent) {
                const JsonValue& files = output.value(u"files");
                for (const JsonValue& element : files.isArray() ? files.toArray() : JsonArray()) {
                    const JsonObject* file = element.asObject();
                    if (!file || !file->value(u"reference").isString() ||
                        !isFileReference(file->value(u"reference").toString()))
                        continue;
                    const QString reference = file->value(u"reference").toString();
                    auto loadFile = _publishedFiles(reference, anchor.workId);
                    const std::optional<WorkFileMetadata> stored = co_await std::move(loadFile);
                    if (!stored || stored->owner.turnId != turn.id() ||
                        stored->owner.callId != call->callId || !safeFileName(stored->name, stored->format))
                        continue;
                    const JsonObject built = stored->receipt();
                    if (SharedDefinitions::canonical(*file) != SharedDefinitions::canonical(built))
                        continue;
                    auto inspection = std::make_shared<ReferenceInspection>();
                    inspection->anchor = anchor;
                    inspection->reference = reference;
                    inspection->frozen = std::make_shared<const JsonObject>(built);
                    inspection->observedAt = item.completedAt();
                    inspection->itemId = item.id();
                    inspection->details = FileInspection{call->callId, turn.id()};
                    pass.result.put(reference, std::move(inspection));
                }
            }
            messageReferenceReaderQuery(pass, at, output, *unexpanded, expansionFailed);
            messageReferenceReaderResults(pass, at, output);
            messageReferenceReaderViews(pass, at, output);
            messageReferenceReaderForms(pass, at, output, *unexpanded, expansionFailed);
        }
        if (anchorTurn)
            break;
    }
    pass.result.removeIf([this](const ReferenceInspection& inspection) {
        const MemoryDocumentInspection* document = inspection.as<MemoryDocumentInspection>();
        return document && !(_canReadMemory && _canReadMemory(document->document.tenantId));
    });
    co_return std::move(pass.result);
}
