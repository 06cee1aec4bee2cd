#pragma once
// The publisher's advertising and analytics layer. This build ships without one: the set-up
// call does nothing, which is all the game needs of it. A store build links its own here.

namespace Orvane {

struct PublisherSdk {
    static void Initialize();
    static int InitializeCount();  // how many times set-up was asked for (for tests)
};

}  // namespace Orvane
