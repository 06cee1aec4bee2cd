#pragma once
// Delta debugging (ddmin) over a list: the smallest sublist, keeping order, for which a failure
// still shows, within a budget of trials. Each trial runs the failure test once; results of
// sublists tried before are not remembered, since the monkey's trials are deterministic replays
// and repeats are rare.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace App::Monkey {

struct ShrinkStats {
    int trials = 0;          // failure tests run
    bool exhausted = false;  // stopped by the budget before the list was 1-minimal
};

// `fails(list)` is true when the failure shows with `list`; it is assumed to hold for `items`.
// Returns a sublist of `items` for which it holds; with budget to spare, removing any single
// element of it makes the failure go away.
template <class T>
std::vector<T> Shrink(std::vector<T> items, const std::function<bool(const std::vector<T>&)>& fails,
                      int maxTrials, ShrinkStats* stats = nullptr) {
    ShrinkStats local;
    ShrinkStats& s = stats ? *stats : local;
    auto test = [&](const std::vector<T>& candidate) {
        ++s.trials;
        return fails(candidate);
    };
    // The empty list first: a failure that needs no input at all shrinks to nothing.
    if (!items.empty() && s.trials < maxTrials && test({})) return {};
    size_t n = 2;
    while (items.size() >= 2) {
        const size_t size = items.size();
        n = std::min(n, size);
        auto chunk = [&](size_t i, bool complement) {
            const size_t begin = size * i / n, end = size * (i + 1) / n;
            std::vector<T> out;
            if (complement) {
                out.reserve(size - (end - begin));
                out.insert(out.end(), items.begin(), items.begin() + begin);
                out.insert(out.end(), items.begin() + end, items.end());
            } else {
                out.assign(items.begin() + begin, items.begin() + end);
            }
            return out;
        };
        bool reduced = false;
        // A single chunk that fails on its own (only worth trying with more than two chunks:
        // with two, each chunk is the other's complement).
        for (size_t i = 0; i < n && n > 2 && !reduced; ++i) {
            if (s.trials >= maxTrials) break;
            std::vector<T> c = chunk(i, false);
            if (test(c)) {
                items = std::move(c);
                n = 2;
                reduced = true;
            }
        }
        for (size_t i = 0; i < n && !reduced; ++i) {
            if (s.trials >= maxTrials) break;
            std::vector<T> c = chunk(i, true);
            if (test(c)) {
                items = std::move(c);
                n = std::max<size_t>(n - 1, 2);
                reduced = true;
            }
        }
        if (s.trials >= maxTrials && !reduced) {
            s.exhausted = true;
            break;
        }
        if (!reduced) {
            if (n >= size) break;  // 1-minimal: no single element can go
            n = std::min(n * 2, size);
        }
    }
    return items;
}

}  // namespace App::Monkey
