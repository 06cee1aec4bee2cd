#pragma once
// A fixture for tests of the shipped game's checkout: the game two frames in, its customer
// generator, and customers put into the store by the test, on their way to a counter's queue.

#include <gtest/gtest.h>

#include <cstdint>

#include <glm/glm.hpp>

#include "ShippedGame.h"
#include "engine/core/GameObject.h"
#include "engine/data/Instantiate.h"
#include "game/customers/CustomerController.h"
#include "game/customers/CustomersGenerationManager.h"

namespace ContentTest {

class ShippedCustomers : public testing::Test {
protected:
    explicit ShippedCustomers(uint64_t seed) : game(seed) {}

    // Derived fixtures run this first and return when it failed (HasFatalFailure).
    void SetUp() override {
        game.Step(2, DT);
        generator = Orvane::CustomerSystem::CustomersGenerationManager::Instance.Get();
        ASSERT_NE(generator, nullptr);
    }

    // A customer standing at `at` who has just decided to buy: it joins a counter's queue from
    // there, its walk in and its shopping left out.
    Orvane::CustomerSystem::CustomerController& Join(const glm::vec3& at) {
        Engine::GameObject& c =
            Engine::Instantiate(*generator->maleCustomerTemplate.Get(), at, glm::quat(1, 0, 0, 0));
        game.Step(1, DT);  // its start
        auto* controller = c.GetComponent<Orvane::CustomerSystem::CustomerController>();
        EXPECT_NE(controller, nullptr);
        controller->Accessway()->SetEnabled(false);
        controller->Shopping()->SetEnabled(false);
        controller->Counter()->SetEnabled(true);
        controller->Counter()->GetStoreCounter();
        return *controller;
    }

    ShippedGame game;
    Orvane::CustomerSystem::CustomersGenerationManager* generator = nullptr;
};

}  // namespace ContentTest
