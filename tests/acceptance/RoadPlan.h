#pragma once

// The random road of one impatient member: the steps drawn from a seed, and nothing else. The
// same seed gives the same steps on every machine (no standard distribution is used: their
// results differ between standard libraries).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace library::testing::road {

enum class Act { Borrow, Turn, Rectangle, Copy, SwitchTab, ReturnByHand, Idle, Logout, Faults };
// Where "BACA" is pressed: the detail page, a chart row, a sentence hit.
enum class Way { Detail, Chart, Sentence };

// The fault files a step may switch to; the first is none.
inline const std::vector<std::vector<std::string>> kFaultSets = {
    {},
    {"/api/wl/bookReturn:close"},
    {"/api/wl/saveAnotasi:status:500"},
    {"/api/wl/copyText:latency:300"},
    {"/api/wl/bookReturn:auth-failed"},
    {"/api/wl/saveAnotasi:auth-failed"},
    {"/api/wl/fileAnotasi/*:status:500"},
    {"/pc/flr/*:latency:400", "/api/wl/requestBaca:latency:200"},
    {"/api/wl/bookReturn:latency:600"},
    {"/api/wl/copyText:close"},
    {"/api/wl/bookReturn:drop"},
    {"/api/wl/bookReturn:latency:2500"},
};

struct Step {
    Act act = Act::Borrow;
    // Taken while a box of an earlier step is open.
    bool inside = false;
    int book = 0;  // index into the run's books
    Way way = Way::Detail;
    bool twice = false;  // a second send right after the first
    Way again = Way::Detail;
    // The next step comes before the book has opened.
    bool impatient = false;
    std::string pageText;  // the sentence hit's page index, as the page sends it
    int turn = 0;          // +1 next, -1 previous, 0 straight to `page`
    int page = 0;
    int tab = 0;
    // The rectangle's corners, in hundredths of the visible part of the page.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool answer = true;   // the return or logout question
    int stepsInside = 0;  // steps taken while that question stays open
    int member = 0;       // who logs in after a logout: 0 the demo member, 1 the other one
    int faults = 0;       // index into kFaultSets
};

struct Plan {
    std::uint32_t seed = 0;
    int firstMember = 0;
    // Boxes stay open while the steps inside them run.
    bool holdBoxes = false;
    // The answer to "go on at the last page read?".
    bool resume = true;
    // The road ends with closing the window (otherwise with a logout).
    bool closeAtEnd = false;
    // ... without waiting for the borrowings still on their way, right after one more "BACA"
    // from the detail page, as soon as the loan is asked for.
    bool hurriedEnd = false;
    int lastBook = 0;
    std::vector<Step> steps;
};

class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    Way way() { return static_cast<Way>(below(3)); }

private:
    std::mt19937 engine_;
};

inline Step drawStep(Draw& draw, int books, bool inside) {
    Step step;
    step.inside = inside;
    // Weights out of 100; inside a box no logout and no held question.
    const int roll = draw.below(inside ? 95 : 100);
    if (roll < 30) {
        step.act = Act::Borrow;
        step.book = draw.below(books);
        step.way = draw.way();
        step.twice = draw.chance(35);
        step.again = draw.way();
        step.impatient = draw.chance(35);
        const int page = draw.below(10);
        step.pageText = page == 9 ? "x" : std::to_string(page);
    } else if (roll < 45) {
        step.act = Act::Turn;
        step.turn = draw.below(3) - 1;
        step.page = draw.below(30);
    } else if (roll < 57) {
        step.act = Act::Rectangle;
        step.x1 = 5 + draw.below(50);
        step.y1 = 5 + draw.below(50);
        step.x2 = step.x1 + 10 + draw.below(35);
        step.y2 = step.y1 + 10 + draw.below(35);
    } else if (roll < 67) {
        step.act = Act::Copy;
    } else if (roll < 73) {
        step.act = Act::SwitchTab;
        step.tab = draw.below(3);
    } else if (roll < 78) {
        step.act = Act::Faults;
        step.faults = draw.chance(40) ? 0 : draw.below(static_cast<int>(kFaultSets.size()));
    } else if (roll < 90) {
        step.act = Act::ReturnByHand;
        step.answer = draw.chance(80);
    } else if (roll < 95) {
        step.act = Act::Idle;
    } else {
        step.act = Act::Logout;
        step.answer = draw.chance(80);
        step.member = draw.below(2);
    }
    return step;
}

inline Plan makePlan(std::uint32_t seed, int books) {
    Draw draw(seed);
    Plan plan;
    plan.seed = seed;
    plan.firstMember = draw.below(2);
    plan.holdBoxes = draw.chance(40);
    plan.resume = draw.chance(50);
    plan.closeAtEnd = draw.chance(25);
    plan.hurriedEnd = draw.chance(30);
    plan.lastBook = draw.below(books);
    const int length = 8 + draw.below(13);
    while (static_cast<int>(plan.steps.size()) < length) {
        Step step = drawStep(draw, books, false);
        const bool question = step.act == Act::ReturnByHand || step.act == Act::Logout;
        if (plan.holdBoxes && question) {
            step.stepsInside = draw.below(4);
        }
        plan.steps.push_back(step);
        for (int i = 0; i < step.stepsInside; ++i) {
            plan.steps.push_back(drawStep(draw, books, true));
        }
    }
    return plan;
}

inline const char* wayName(Way way) {
    switch (way) {
        case Way::Detail:
            return "detail page";
        case Way::Chart:
            return "chart row";
        case Way::Sentence:
            return "sentence hit";
    }
    return "?";
}

inline std::string describe(const Step& step) {
    std::string text = step.inside ? "  (inside the box) " : "";
    switch (step.act) {
        case Act::Borrow:
            text += "BACA book #" + std::to_string(step.book) + " from the " + wayName(step.way);
            if (step.way == Way::Sentence) {
                text += " (page \"" + step.pageText + "\")";
            }
            if (step.twice) {
                text += ", again at once from the " + std::string(wayName(step.again));
            }
            return text + (step.impatient ? ", and goes on before it opens" : "");
        case Act::Turn:
            return text + (step.turn > 0   ? "next page"
                           : step.turn < 0 ? "previous page"
                                           : "page index " + std::to_string(step.page));
        case Act::Rectangle:
            return text + "rectangle " + std::to_string(step.x1) + "," + std::to_string(step.y1) +
                   " to " + std::to_string(step.x2) + "," + std::to_string(step.y2);
        case Act::Copy:
            return text + "copy a word with its citation";
        case Act::SwitchTab:
            return text + "tab " + std::to_string(step.tab + 1);
        case Act::Faults: {
            std::string rules;
            for (const std::string& rule : kFaultSets.at(static_cast<std::size_t>(step.faults))) {
                rules += (rules.empty() ? "" : " + ") + rule;
            }
            return text + "faults: " + (rules.empty() ? "none" : rules);
        }
        case Act::ReturnByHand:
            return text + "return by hand, answer " + (step.answer ? "Yes" : "No") +
                   (step.stepsInside > 0
                        ? " after " + std::to_string(step.stepsInside) + " steps inside the box"
                        : "");
        case Act::Idle:
            return text + (step.inside ? "leave every book idle while the box is open"
                                       : "leave the active book idle");
        case Act::Logout:
            return text + "logout, answer " + (step.answer ? "OK" : "Cancel") +
                   (step.stepsInside > 0
                        ? " after " + std::to_string(step.stepsInside) + " steps inside the box"
                        : "") +
                   (step.answer ? ", then member " + std::to_string(step.member) + " logs in" : "");
    }
    return text;
}

}  // namespace library::testing::road
