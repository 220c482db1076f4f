#pragma once

#include <QHash>

#include <utility>

// The rules and titles are pure functions of their inputs, and a member's clubs repeat a few
// hundred titles sync after sync: an answer worked out once is kept while the program runs. A
// table is dropped whole when it grows past any real schedule's size, and each thread keeps its
// own.
namespace RememberedAnswers {

inline constexpr qsizetype answersKept = 8192;

template<typename Key, typename Value, typename Work>
Value answer(QHash<Key, Value> &answers, Key key, Work &&work)
{
    if (const auto found = answers.constFind(key); found != answers.cend())
        return *found;
    if (answers.size() >= answersKept)
        answers.clear();
    Value value = std::forward<Work>(work)();
    answers.insert(std::move(key), value);
    return value;
}

} // namespace RememberedAnswers
