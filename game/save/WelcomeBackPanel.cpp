/*
 * Turns an OfflineEarnings record into the panel's texts and lets the player collect the money.
 * Show fills whichever labels are set and then reveals the panel. Collect leaves the payout to the
 * ProgressManager and hides the panel itself only when there is none.
 */
#include "game/save/WelcomeBackPanel.h"

#include <cstdio>

#include "engine/data/Codecs.h"
#include "game/save/ProgressManager.h"

namespace Orvane::Save {

ENGINE_REGISTER(WelcomeBackPanel) {
    t.Field("panel", &WelcomeBackPanel::panel);
    t.Field("amountLabel", &WelcomeBackPanel::amountLabel);
    t.Field("awayLabel", &WelcomeBackPanel::awayLabel);
    t.Field("helpersLabel", &WelcomeBackPanel::helpersLabel);
    t.Method("Collect", &WelcomeBackPanel::Collect);
    t.Method("Hide", &WelcomeBackPanel::Hide);
}

std::string WelcomeBackPanel::Duration(int64_t seconds) {
    // Leftover seconds are dropped, not rounded: 7500 s is 125 minutes and reads "2 h 5 min", 7200
    // s reads "2 h" and 59 s reads "0 min".
    const int64_t minutes = seconds / 60;
    // int64_t is not long long on every platform, so the values below are cast to match %lld.
    char text[48];
    if (minutes >= 60 && minutes % 60 == 0)
        std::snprintf(text, sizeof text, "%lld h", static_cast<long long>(minutes / 60));
    else if (minutes >= 60)
        std::snprintf(text, sizeof text, "%lld h %lld min", static_cast<long long>(minutes / 60),
                      static_cast<long long>(minutes % 60));
    else
        std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(minutes));
    return text;
}

void WelcomeBackPanel::Show(const OfflineEarnings& e) {
    if (Engine::Text* amount = amountLabel.Get()) amount->SetText("+" + std::to_string(e.money));
    // The two times are compared in whole minutes, the precision shown: 7230 s away and 7200 s
    // counted are both 120 minutes, so the shorter sentence is used instead of one naming "2 h"
    // twice.
    if (Engine::Text* away = awayLabel.Get()) {
        const std::string sold =
            "Your shop sold " + std::to_string(e.sales) + (e.sales == 1 ? " shirt" : " shirts");
        // Past the cap the player hears both how long they were away and how much of it counted.
        if (e.awaySeconds / 60 > e.countedSeconds / 60)
            away->SetText(sold + " while you were away " + Duration(e.awaySeconds) +
                          " (the first " + Duration(e.countedSeconds) + " count)");
        else
            away->SetText(sold + " in " + Duration(e.countedSeconds) + " while you were away");
    }
    if (Engine::Text* staff = helpersLabel.Get()) {
        std::string said;
        if (e.servedByCashiers > 0)
            said = "Your cashiers served " + std::to_string(e.servedByCashiers) +
                   (e.servedByCashiers == 1 ? " customer" : " customers");
        // Either clause can stand alone; with 3 customers and 1 shirt they join as "Your cashiers
        // served 3 customers; your stockers shelved 1 shirt".
        if (e.shelvedByStockers > 0)
            said += (said.empty() ? "Your stockers shelved " : "; your stockers shelved ") +
                    std::to_string(e.shelvedByStockers) +
                    (e.shelvedByStockers == 1 ? " shirt" : " shirts");
        staff->SetText(said);
        // Set both ways, so a label hidden for lack of helpers comes back when a later Show has
        // something to say.
        staff->GetGameObject().SetActive(!said.empty());
    }
    if (Engine::GameObject* p = panel.Get()) p->SetActive(true);
}

void WelcomeBackPanel::Hide() {
    if (Engine::GameObject* p = panel.Get()) p->SetActive(false);
}

void WelcomeBackPanel::Collect() {
    if (ProgressManager* progress = ProgressManager::Instance.Get())
        progress->CollectOfflineEarnings();  // hides this panel
    else
        Hide();
}

}  // namespace Orvane::Save
