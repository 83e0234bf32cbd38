#include "bridge/ListAnswer.hpp"

#include "bridge/JsonWriter.hpp"
#include "bridge/Response.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace mirevale::bridge {

ListAnswer::ListAnswer(std::string_view dataKey)
    : dataKey_(dataKey) {}

void ListAnswer::addList(std::string&& writtenList) {
    if (writtenList.size() > 2)
        lists_.push_back(std::move(writtenList));
}

MallocText ListAnswer::finish(const domain::Status& error) const {
    JsonWriter writer;
    writer.beginObject().key("errors");
    writeErrors(writer, BuildResponseErrors(error));
    writer.key("data").beginObject().key(dataKey_);
    const std::string head = writer.take();
    constexpr std::string_view noItems = "null}}";

    // Each list is "[...]": its brackets make room for the separators.
    std::size_t size = head.size() + noItems.size() + 1;
    for (const auto& list : lists_)
        size += list.size();
    MallocText answer(static_cast<char*>(std::malloc(size)));
    if (!answer)
        throw std::bad_alloc();
    char* at = answer.get();
    const auto put = [&at](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    put(head);
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        put(i == 0 ? "[" : ",");
        put(std::string_view(lists_[i]).substr(1, lists_[i].size() - 2));
    }
    put(lists_.empty() ? noItems : "]}}");
    *at = '\0';
    return answer;
}

} // namespace mirevale::bridge
