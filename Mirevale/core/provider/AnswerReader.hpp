#pragma once

#include "core/json/DecodingError.hpp"
#include "core/json/JsonObjectReader.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"
#include "core/provider/ResponseError.hpp"
#include "mirevale/Expected.hpp"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace mirevale {

// The items and error objects of one list answer.
template <class Item> struct ListAnswer {
    QList<Item> items;
    QList<ResponseError> errors;

    bool operator==(const ListAnswer&) const = default;
};

// Reads the library's answers. A list answer is first read by a scanner made
// for the one shape the library writes, which builds the items straight from
// the text; anything it does not expect (an error in the document, a key
// written twice, an escaped key, a number with a fraction, deep nesting) sends
// the answer to the strict reader over QJsonDocument instead, which alone
// decides what is wrong with it. Both read what they accept the same way.
class AnswerReader {
public:
    AnswerReader() = delete;

    // The answer as one JSON object; its UTF-8 is checked first.
    static Expected<JsonObjectReader, DecodingError> document(QByteArrayView answer);
    // "errors": absent and null read as none.
    static Expected<QList<ResponseError>, DecodingError> errors(const JsonObjectReader& answer);

    // "errors" and "data" / `itemsKey` of a list answer.
    template <class Item>
    static Expected<ListAnswer<Item>, DecodingError> list(QByteArrayView answer,
                                                          const QString& itemsKey);

    // The two ways of reading a list answer, for tests that hold them against
    // each other. scan() gives nothing for an answer it leaves to strict().
    template <class Item>
    static std::optional<ListAnswer<Item>> scan(QByteArrayView answer, QByteArrayView itemsKey);
    template <class Item>
    static Expected<ListAnswer<Item>, DecodingError> strict(QByteArrayView answer,
                                                            const QString& itemsKey);
};

} // namespace mirevale
