// Short full-screen announcements over the board: praise words after a good chain
// and the notice that no move is left. Each plays one sequence and reports its
// end through a callback; the HUD's queue makes them play one at a time.
//
// Lifetime: each owns its scene object (under the HUD root) by reference and
// its sequence; destroying it ends the sequence without calling back.
#pragma once
#include "platform/Curve.hpp"
#include "platform/InplaceFunction.hpp"
#include "platform/Scene.hpp"
#include "platform/Sequence.hpp"

#include <array>
#include <string_view>

class DirectionRoot {
public:
    using Done = gt::InplaceFunction<void(), 48>;

    explicit DirectionRoot(gt::Node* parent, const char* name);
    virtual ~DirectionRoot() = default;
    DirectionRoot(const DirectionRoot&) = delete;
    DirectionRoot& operator=(const DirectionRoot&) = delete;

    virtual void Enter(int value, Done onComplete) {
        (void)value;
        (void)onComplete;
    }
    virtual void Enter(Done onComplete) { (void)onComplete; }
    // Stops at once and hides; calls nothing back.
    virtual void Exit() {}

    gt::Node* node = nullptr;     // the announcement object
    gt::Node* _mainImg = nullptr; // what it shows (a text)

protected:
    gt::SeqOwner _seq;
};

class PraiseDirection : public DirectionRoot {
public:
    explicit PraiseDirection(gt::Node* parent);

    // Combo 2 shows the first word, 3 the second, anything else the third.
    static int GetIdx(int combo);
    static constexpr std::array<std::string_view, 3> Words{"Good!", "Nice!", "Excellent!"};

    void Enter(int _combo, Done _onComplete) override;
    void Exit() override;

    gt::Curve _scaleCurve{{0.0f, 0.4f}, {0.12f, 1.3f}, {0.25f, 1.0f}, {0.8f, 1.1f}};

private:
    gt::Seq Play(Done onComplete);
};

class NoMatchDirection : public DirectionRoot {
public:
    explicit NoMatchDirection(gt::Node* parent);

    static constexpr std::string_view Text = "No more matches!";

    void Enter(Done _onComplete) override;
    void Exit() override;

    gt::Curve _scaleCurve{{0.0f, 0.2f}, {0.18f, 1.15f}, {0.3f, 1.0f}, {1.8f, 1.0f}, {2.0f, 0.85f}};

private:
    gt::Seq Play(Done onComplete);
};
