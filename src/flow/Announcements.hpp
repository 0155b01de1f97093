// Short full-screen announcements over the board: Ready and Go at the start,
// praise after a good chain, the notice that no move is left, and the graded
// end of the game, each a picture of the interface art drawn at its own size.
// Each plays one sequence and reports its end through a callback; the HUD's
// queue makes them play one at a time.
//
// Lifetime: each owns its scene object (under the HUD root) by reference and
// its sequence; destroying it ends the sequence without calling back. The
// sprites are the atlas manager's, looked up when the announcement is built.
#pragma once
#include "platform/Curve.hpp"
#include "platform/InplaceFunction.hpp"
#include "platform/Scene.hpp"
#include "platform/Sequence.hpp"

#include <array>
#include <string_view>

// A picture an announcement can show: a sprite of the interface atlas and the
// size it is drawn at (the art's own, so at rest it is copied 1:1).
struct DirectionArt {
    const gt::Sprite* sprite = nullptr; // null without an atlas: nothing is drawn
    gt::Vector2 size{};

    // The art called `name`; missing art gets the atlas's placeholder at `standIn`.
    static DirectionArt Find(std::string_view name, gt::Vector2 standIn);
};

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
    gt::Node* _mainImg = nullptr; // the picture it shows

    // The name of the art `img` shows now (the placeholder's for missing art); empty for none.
    static std::string_view ShownArt(const gt::Node* img);

protected:
    // An empty picture under `parent`, drawn above the HUD.
    static gt::Node* MakeImage(gt::Node* parent, const char* name);
    // `img` takes `art` at its own size.
    static void SetArt(gt::Node* img, const DirectionArt& art);

    gt::SeqOwner _seq;
};

class PraiseDirection : public DirectionRoot {
public:
    explicit PraiseDirection(gt::Node* parent);

    // Combo 2 shows the first picture ("Good!"), 3 the second ("Nice!"), anything
    // else the third ("Excellent!").
    static int GetIdx(int combo);
    static constexpr std::array<std::string_view, 3> ArtNames{"praise_good", "praise_nice",
                                                              "praise_excellent"};

    void Enter(int _combo, Done _onComplete) override;
    void Exit() override;

    gt::Curve _scaleCurve{{0.0f, 0.4f}, {0.12f, 1.3f}, {0.25f, 1.0f}, {0.8f, 1.1f}};
    std::array<DirectionArt, 3> _arrSprite;

private:
    gt::Seq Play(Done onComplete);
};

class NoMatchDirection : public DirectionRoot {
public:
    explicit NoMatchDirection(gt::Node* parent);

    // "No more matches!"
    static constexpr std::string_view ArtName = "no_match";

    void Enter(Done _onComplete) override;
    void Exit() override;

    gt::Curve _scaleCurve{{0.0f, 0.2f}, {0.18f, 1.15f}, {0.3f, 1.0f}, {1.8f, 1.0f}, {2.0f, 0.85f}};
    DirectionArt _art;

private:
    gt::Seq Play(Done onComplete);
};

class ReadyDirection : public DirectionRoot {
public:
    explicit ReadyDirection(gt::Node* parent);

    // The Ready part names the mode ("BLITZ - READY?", "ENDLESS - READY?"): Blitz
    // first, the other mode second. Then "GO!".
    static constexpr std::array<std::string_view, 2> ReadyArtNames{"ready_blitz", "ready_endless"};
    static constexpr std::string_view GoArtName = "go";

    void Enter(Done _onComplete) override;
    void Exit() override;

    gt::Node* _readyRtm = nullptr;
    gt::Node* _goRtm = nullptr;
    gt::Node* _readyImg = nullptr;
    std::array<DirectionArt, 2> _arrReadySprs;
    DirectionArt _goSpr;
    gt::Curve _readyScaleCurve{{0.0f, 0.3f}, {0.16f, 1.15f}, {0.3f, 1.0f}, {0.85f, 1.0f}, {1.0f, 0.9f}};
    gt::Curve _goScaleCurve{{0.0f, 0.4f}, {0.25f, 1.35f}, {0.5f, 1.1f}, {1.0f, 1.5f}};

private:
    gt::Seq Play(Done onComplete);
};

class EndDirection : public DirectionRoot {
public:
    explicit EndDirection(gt::Node* parent);

    // The grade of a final score: below 50,000 (also negative) 0, below 100,000 1,
    // below 150,000 2, from 150,000 on 3; shown as "GAME OVER", "GOOD", "NICE" and
    // "EXCELLENT" (the last three under one, two and three stars).
    static int GetIdx(int point);
    static constexpr std::array<std::string_view, 4> ArtNames{"end_gameover", "end_good", "end_nice",
                                                              "end_excellent"};

    void Enter(int _point, Done _onComplete) override;
    void Exit() override;

    gt::Curve _scaleCurve{{0.0f, 0.3f}, {0.2f, 1.2f}, {0.35f, 1.0f}, {1.0f, 1.05f}};
    std::array<DirectionArt, 4> _arrSprite;

private:
    gt::Seq Play(Done onComplete);
};
