// Off-screen frames of a few sprites and texts, checked pixel by pixel: camera
// placement, sorting, canvas scaling, rotation, tint, the text cache and PNG output.
#include "platform/Render.hpp"
#include "platform/Graphics.hpp"
#include "platform/Image.hpp"
#include "platform/Input.hpp"
#include "platform/headless/HeadlessBackend.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace gt;

namespace {

std::string SolidSvg(const char* fill) {
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8" viewBox="0 0 8 8">)") +
           R"(<rect x="0" y="0" width="8" height="8" fill=")" + fill + R"("/></svg>)";
}

bool Near(Color c, float r, float g, float b, float tol = 0.06f) {
    return std::abs(c.r - r) < tol && std::abs(c.g - g) < tol && std::abs(c.b - b) < tol;
}

// A 90 x 160 frame with the camera at the origin and 10 pixels per world unit,
// so world (x, y) lands on pixel (45 + 10x, 80 - 10y).
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCamera = Camera::Main();
        Camera::Main().position = {0, 0, -10};
        Camera::Main().orthographicSize = 8;
        Make(90, 160);
    }
    void TearDown() override {
        world.reset();
        canvas.reset();
        backend.reset();
        Camera::Main() = savedCamera;
    }

    void Make(int w, int h) {
        world.reset();
        canvas.reset();
        backend.reset();
        HeadlessBackend::Options o;
        o.width = w;
        o.height = h;
        backend = std::make_unique<HeadlessBackend>(o);
        ASSERT_TRUE(backend->Ok());
        backend->GetRenderer()->SetClearColor({0, 0, 0, 1});
        world = std::make_unique<Node>("world");
        canvas = std::make_unique<Node>("canvas");
        canvas->space = Space::Canvas;
        backend->SetScene(world.get(), canvas.get());
        red = MakeSprite("#ff0000");
        green = MakeSprite("#00ff00");
        white = MakeSprite("#ffffff");
    }

    Sprite MakeSprite(const char* fill) {
        Sprite s;
        s.name = fill;
        s.texture = backend->GetRenderer()->LoadSvgText(SolidSvg(fill), 8, 8);
        s.pixelWidth = s.pixelHeight = 8;
        return s;
    }

    Node* Add(Node* parent, const Sprite& s, Vector3 pos, Vector2 size, int order = 0) {
        Node* n = parent->CreateChild("sprite");
        n->localPosition = pos;
        n->sprite = SpriteRenderer{};
        n->sprite->sprite = &s;
        n->sprite->size = size;
        n->sprite->sortingOrder = order;
        return n;
    }

    void Frame() { backend->Step(); }
    Color At(int x, int y) const { return backend->PixelAt(x, y); }

    Camera savedCamera;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Node> world, canvas;
    Sprite red, green, white;
};

TEST_F(RenderTest, WorldSpritesLandWhereTheCameraPutsThem) {
    Add(world.get(), red, {0, 0}, {2, 2});
    Add(world.get(), green, {2, 3}, {1, 1});
    Frame();
    EXPECT_TRUE(Near(At(45, 80), 1, 0, 0));
    EXPECT_TRUE(Near(At(36, 71), 1, 0, 0)); // just inside the 20 x 20 square
    EXPECT_TRUE(Near(At(57, 80), 0, 0, 0)); // outside it
    EXPECT_TRUE(Near(At(65, 50), 0, 1, 0)); // world y up is screen y down
    EXPECT_TRUE(Near(At(65, 110), 0, 0, 0));
    EXPECT_EQ(backend->GetRenderer()->LastFrameStats().sprites, 2);

    // Moving the camera moves everything the other way.
    Camera::Main().position = {2, 3, -10};
    Frame();
    EXPECT_TRUE(Near(At(45, 80), 0, 1, 0));
}

TEST_F(RenderTest, SortingOrderDecidesOverTreeOrderAndCanvasDrawsOverWorld) {
    Add(world.get(), red, {-2, 0}, {2, 2}, 5); // first in the tree, higher order: on top
    Add(world.get(), green, {-2, 0}, {2, 2}, 1);
    Add(world.get(), red, {2, 0}, {2, 2}, 3); // equal order: the later one is on top
    Add(world.get(), green, {2, 0}, {2, 2}, 3);
    Node* parent = world->CreateChild("group"); // a child's order is its own, not its parent's
    Add(parent, green, {0, 5}, {2, 2}, 10);
    Add(world.get(), red, {0, 5}, {2, 2}, 2);
    Frame();
    EXPECT_TRUE(Near(At(25, 80), 1, 0, 0));
    EXPECT_TRUE(Near(At(65, 80), 0, 1, 0));
    EXPECT_TRUE(Near(At(45, 30), 0, 1, 0));

    // A canvas sprite with a far lower order still covers the world.
    Node* c = Add(canvas.get(), white, {0, 0}, {720, 1280}, -1000);
    Frame();
    EXPECT_TRUE(Near(At(25, 80), 1, 1, 1));
    c->SetActive(false);
    Frame();
    EXPECT_TRUE(Near(At(25, 80), 1, 0, 0));
}

TEST_F(RenderTest, InactiveObjectsAndDisabledRenderersDrawNothing) {
    Node* parent = world->CreateChild("hidden");
    Add(parent, red, {0, 0}, {2, 2});
    parent->SetActive(false);
    Node* off = Add(world.get(), green, {2, 0}, {1, 1});
    off->sprite->enabled = false;
    Node* noSprite = Add(world.get(), green, {-2, 0}, {1, 1});
    noSprite->sprite->sprite = nullptr;
    Frame();
    EXPECT_TRUE(Near(At(45, 80), 0, 0, 0));
    EXPECT_TRUE(Near(At(65, 80), 0, 0, 0));
    EXPECT_TRUE(Near(At(25, 80), 0, 0, 0));
    EXPECT_EQ(backend->GetRenderer()->LastFrameStats().sprites, 0);
}

TEST_F(RenderTest, RotationAndParentTransformsAreApplied) {
    Node* bar = Add(world.get(), red, {0, 0}, {4, 0.6f});
    bar->localRotation = 90; // counter-clockwise: the bar stands upright
    Node* arm = world->CreateChild("arm");
    arm->localRotation = 90;
    arm->localScale = {2, 2, 1};
    Add(arm, green, {1.5f, 0}, {0.5f, 0.5f}); // local (1.5, 0), scaled by 2 and turned: world (0, 3)
    Frame();
    EXPECT_TRUE(Near(At(45, 65), 1, 0, 0)); // 1.5 units above the centre, inside the upright bar
    EXPECT_TRUE(Near(At(60, 80), 0, 0, 0)); // where the bar would reach lying flat
    EXPECT_TRUE(Near(At(45, 50), 0, 1, 0)); // world (0, 3), drawn 10 px wide by the parent's scale
    EXPECT_TRUE(Near(At(49, 50), 0, 1, 0));
    EXPECT_TRUE(Near(At(52, 50), 0, 0, 0));
}

TEST_F(RenderTest, ArtTurnsCounterClockwiseAndMirrorsWithANegativeScale) {
    // Left half red, right half green.
    const std::string halves =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8" viewBox="0 0 8 8">)"
        R"(<rect x="0" y="0" width="4" height="8" fill="#ff0000"/>)"
        R"(<rect x="4" y="0" width="4" height="8" fill="#00ff00"/></svg>)";
    Sprite split{"split", backend->GetRenderer()->LoadSvgText(halves, 8, 8), 8, 8};
    Node* plain = Add(world.get(), split, {-2, 4}, {2, 2});
    Node* turned = Add(world.get(), split, {2, 4}, {2, 2});
    turned->localRotation = 90;
    Node* mirrored = Add(world.get(), split, {-2, -4}, {2, 2});
    mirrored->localScale = {-1, 1, 1};
    Node* turnedBack = Add(world.get(), split, {2, -4}, {2, 2});
    turnedBack->localRotation = -90;
    (void)plain;
    Frame();
    EXPECT_TRUE(Near(At(20, 40), 1, 0, 0)); // plain: red left, green right
    EXPECT_TRUE(Near(At(30, 40), 0, 1, 0));
    EXPECT_TRUE(Near(At(65, 35), 0, 1, 0)); // a quarter turn left: the right side now points up
    EXPECT_TRUE(Near(At(65, 45), 1, 0, 0));
    EXPECT_TRUE(Near(At(20, 120), 0, 1, 0)); // mirrored: green left
    EXPECT_TRUE(Near(At(30, 120), 1, 0, 0));
    EXPECT_TRUE(Near(At(65, 115), 1, 0, 0)); // a quarter turn right: the right side points down
    EXPECT_TRUE(Near(At(65, 125), 0, 1, 0));
}

TEST_F(RenderTest, NeighbouringTilesLeaveNoSeamAtFractionalScales) {
    Camera::Main().orthographicSize = 7.3f; // 10.96 pixels per unit: every edge falls inside a pixel
    for (int x = -3; x <= 3; ++x)
        Add(world.get(), white, {x + 0.37f, 0.21f}, {1, 1});
    Frame();
    const float ppu = Camera::Main().PixelsPerUnit();
    const int left = static_cast<int>(std::ceil(45 + (-3.5f + 0.37f) * ppu)) + 1;
    const int right = static_cast<int>(std::floor(45 + (3.5f + 0.37f) * ppu)) - 1;
    for (int px = left; px <= right; ++px)
        EXPECT_TRUE(Near(At(px, 78), 1, 1, 1)) << "seam at x=" << px;
}

TEST_F(RenderTest, TintMultipliesTheTextureColourAndAlpha) {
    Node* blue = Add(world.get(), white, {-2, 0}, {2, 2});
    blue->sprite->color = {0, 0, 1, 1};
    Node* half = Add(world.get(), white, {2, 0}, {2, 2});
    half->sprite->color = {1, 1, 1, 0.5f};
    Node* gone = Add(world.get(), white, {0, 4}, {2, 2});
    gone->sprite->color = {1, 1, 1, 0};
    Frame();
    EXPECT_TRUE(Near(At(25, 80), 0, 0, 1));
    EXPECT_TRUE(Near(At(65, 80), 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(Near(At(45, 40), 0, 0, 0));
}

struct CanvasCase {
    int width, height;
    Vector2 inside, outside; // pixels of a 720 x 160 canvas band centred on the canvas origin
};

TEST_F(RenderTest, CanvasFitsTheTighterSideAndStaysCentred) {
    const CanvasCase cases[] = {
        {360, 640, {2, 320}, {180, 365}},   // same aspect: scale 0.5, band 360 x 80
        {360, 1280, {2, 640}, {180, 685}},  // tall window: fits the width, band stays at the centre
        {720, 640, {185, 320}, {175, 320}}, // wide window: fits the height, band 360 wide and centred
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Make(c.width, c.height);
        Add(canvas.get(), red, {0, 0}, {720, 160});
        Frame();
        EXPECT_TRUE(Near(At(static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)), 1, 0, 0));
        EXPECT_TRUE(Near(At(static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)), 0, 0, 0));
        const Vector2 back = Canvas::FromScreen(Canvas::ToScreen({100, -50}));
        EXPECT_NEAR(back.x, 100, 1e-3);
        EXPECT_NEAR(back.y, -50, 1e-3);
    }
    // Canvas y is up: a sprite at +300 is drawn above the centre.
    Make(360, 640);
    Add(canvas.get(), green, {0, 300}, {40, 40});
    Frame();
    EXPECT_TRUE(Near(At(180, 320 - 150), 0, 1, 0));
}

TEST_F(RenderTest, TextIsDrawnAndRasterisedOnlyWhenItChanges) {
    Make(360, 640);
    Node* label = canvas->CreateChild("label");
    label->text = TextRenderer{};
    label->text->text = "8888";
    label->text->fontSize = 120;
    label->text->color = {1, 1, 0, 1};
    label->text->outline = false;
    Frame();
    const auto& s = backend->GetRenderer()->LastFrameStats();
    EXPECT_EQ(s.texts, 1);
    EXPECT_EQ(s.textRasterised, 1); // the 8 (the other digits follow in the next frame)
    int yellow = 0;
    for (int x = 100; x < 260; ++x)
        for (int y = 300; y < 340; ++y)
            if (Near(At(x, y), 1, 1, 0, 0.2f)) ++yellow;
    EXPECT_GT(yellow, 100);
    EXPECT_TRUE(Near(At(20, 320), 0, 0, 0)); // centred: nothing far to the left

    Frame();
    EXPECT_GT(backend->GetRenderer()->LastFrameStats().textRasterised, 5) << "the other digits";
    Frame();
    EXPECT_EQ(backend->GetRenderer()->LastFrameStats().textRasterised, 0);
    label->text->color = {0, 1, 1, 1}; // tint needs no new raster
    Frame();
    EXPECT_EQ(backend->GetRenderer()->LastFrameStats().textRasterised, 0);
    label->text->text = "8889"; // digits were rendered with the first one
    Frame();
    EXPECT_EQ(backend->GetRenderer()->LastFrameStats().textRasterised, 0);
    label->text->text = "ABBA"; // two glyphs are new
    Frame();
    EXPECT_EQ(backend->GetRenderer()->LastFrameStats().textRasterised, 2);
    label->text->text = "BAAB"; // none is
    Frame();
    EXPECT_EQ(backend->GetRenderer()->LastFrameStats().textRasterised, 0);

    // Left alignment starts the text at the object and extends it to the right.
    label->text->align = TextAlign::Left;
    label->localPosition = {-300, 0, 0};
    Frame();
    int leftHalf = 0;
    for (int x = 0; x < 180; ++x)
        if (Near(At(x, 320), 0, 1, 1, 0.2f)) ++leftHalf;
    EXPECT_GT(leftHalf, 5);
    EXPECT_TRUE(Near(At(20, 320), 0, 0, 0)); // left of the anchor stays empty
}

TEST_F(RenderTest, ScreenshotPngHoldsTheFrame) {
    Add(world.get(), green, {0, 0}, {2, 2});
    Frame();
    const auto path = (std::filesystem::temp_directory_path() /
                       ("gemtide-render-test-" + std::to_string(::getpid()) + ".png"))
                          .string();
    ASSERT_TRUE(backend->SavePng(path));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 90);
    EXPECT_EQ(png->h, 160);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    const auto* px = static_cast<const Uint8*>(rgba->pixels) + 80 * rgba->pitch + 45 * 4;
    EXPECT_LT(px[0], 16);
    EXPECT_GT(px[1], 240);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);
    std::filesystem::remove(path);
}

TEST_F(RenderTest, MissingOrBrokenArtGivesNoTexture) {
    EXPECT_EQ(backend->GetRenderer()->LoadSvgFile("/nonexistent/art.svg", 8, 8), -1);
    EXPECT_EQ(backend->GetRenderer()->LoadSvgText("not an svg", 8, 8), -1);
    int w = 0, h = 0;
    EXPECT_FALSE(backend->GetRenderer()->TextureSize(-1, &w, &h));
    ASSERT_TRUE(backend->GetRenderer()->TextureSize(red.texture, &w, &h));
    EXPECT_EQ(w, 8);
}

} // namespace

namespace {

TEST_F(RenderTest, ADecodedPictureBecomesATextureOfItsOwnSize) {
    // 4 x 2: the left half red, the right half blue and see-through at the far right.
    Image image;
    image.width = 4;
    image.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool left = x < 2;
            image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(left ? 255 : 0), 0,
                                                 static_cast<std::uint8_t>(left ? 0 : 255),
                                                 static_cast<std::uint8_t>(x == 3 ? 0 : 255)});
        }
    Sprite picture;
    picture.texture = LoadImageTexture(image);
    ASSERT_GE(picture.texture, 0);
    int w = 0, h = 0;
    ASSERT_TRUE(backend->GetRenderer()->TextureSize(picture.texture, &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    Add(world.get(), picture, {0, 0}, {4, 2});
    Frame();
    EXPECT_TRUE(Near(At(30, 80), 1, 0, 0));
    EXPECT_TRUE(Near(At(50, 80), 0, 0, 1));
    EXPECT_TRUE(Near(At(60, 80), 0, 0, 0)); // the clear colour shows through

    Image broken = image;
    broken.rgba.pop_back();
    EXPECT_EQ(LoadImageTexture(broken), -1);
}

} // namespace
