// Short full-screen announcements over the board: Ready and Go at the start,
// praise words after a good chain, the notice that no move is left, and the
// graded end of the game. Each plays one sequence and reports its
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

class ReadyDirection : public DirectionRoot {
public:
    explicit ReadyDirection(gt::Node* parent);

    // The Ready part names the mode: Blitz first, the other mode second.
    static constexpr std::array<std::string_view, 2> ReadyWords{"BLITZ - READY?", "ENDLESS - READY?"};
    static constexpr std::string_view GoWord = "GO!";

    void Enter(Done _onComplete) override;
    void Exit() override;

    gt::Node* _readyRtm = nullptr;
    gt::Node* _goRtm = nullptr;
    gt::Node* _readyImg = nullptr;
    gt::Curve _readyScaleCurve{{0.0f, 0.3f}, {0.16f, 1.15f}, {0.3f, 1.0f}, {0.85f, 1.0f}, {1.0f, 0.9f}};
    gt::Curve _goScaleCurve{{0.0f, 0.4f}, {0.25f, 1.35f}, {0.5f, 1.1f}, {1.0f, 1.5f}};

private:
    gt::Seq Play(Done onComplete);
};

class EndDirection : public DirectionRoot {
public:
    explicit EndDirection(gt::Node* parent);

    // The grade of a final score: below 50,000 (also negative) 0, below 100,000 1,
    // below 150,000 2, from 150,000 on 3.
    static int GetIdx(int point);
    static constexpr std::array<std::string_view, 4> Words{"GAME OVER", "GOOD!", "NICE!", "EXCELLENT!"};

    void Enter(int _point, Done _onComplete) override;
    void Exit() override;

    gt::Curve _scaleCurve{{0.0f, 0.3f}, {0.2f, 1.2f}, {0.35f, 1.0f}, {1.0f, 1.05f}};

private:
    gt::Seq Play(Done onComplete);
};
