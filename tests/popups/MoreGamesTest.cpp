// The more-games popup filled by the real catalogue manager from a canned
// storage: rows by category tab, the store page of a tapped app through the
// recording opener, and what the player sees when an icon is missing or too
// big, a row names no category of ours, or the table is not a catalogue.
#include "../services/ServiceTestSupport.hpp"
#include "platform/Assets.hpp"
#include "platform/Prefs.hpp"
#include "platform/World.hpp"
#include "platform/headless/CannedWebClient.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/headless/RecordingUrlOpener.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Toggle.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/UIManager.hpp"
#include "services/MoreGameManager.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

using gt::ui::inspect::ClickResult;
// The manager's StorageURL and both Serve helpers start from this one string, and paths are
// appended to it directly. The closing slash is therefore needed, and a canned answer is found
// only if both sides build the same address.
constexpr const char* kStorage = "https://storage.test/bucket/";
// ServeTable puts this line before the rows it is given. It has four columns, so each row is
// category, name, icon, package name, and the icon column is the file name without ".png".
constexpr const char* kHeader = "category|ALL Casual or Action,name,icon,packagename\n";
// Path of the scrolling list from the interface root. A row is reached as this path, "/Content/",
// the row's node name, then "/Name" or "/Get".
constexpr std::string_view kList = "Popups/MoreGamePopup/Panel/Well/List";

// Opened in binary so that the PNG bytes reach the canned client unchanged.
std::string ShippedIcon(const std::string& name) {
    std::ifstream in(gt::AssetPath("Cloud/MoreGame/Images/" + name + ".png"), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Member order matters: each member is built from those above it (the web client from the queue,
// the manager from web and opener, the interface from the canvas) and destruction runs in reverse.
// The scope stands right after the world so that it is in force before the other members are made.
struct MoreGamesScene {
    gt::World world;
    gt::WorldScope scope{world};
    gt::HeadlessBackend backend;
    svc_test::MainQueue queue;
    gt::MemoryPrefs prefs;
    Data data{prefs};
    gt::CannedWebClient web{gt::WebLimits{}, queue.Poster()};
    gt::RecordingUrlOpener opener;
    MoreGameManager manager{web, opener};
    gt::Node canvas{"Canvas"};
    gt::ui::Root interface { &canvas };
    UIManager ui;
    std::unique_ptr<PopupContainer> popups;
    // Three states: empty until the manager answers, then true or false as it reported.
    std::optional<bool> loaded;

    MoreGamesScene() {
        canvas.space = gt::Space::Canvas;
        backend.SetScene(nullptr, &canvas);
        ui.SetInterface(&interface);
        data.LoadGameData();
        manager.StorageURL = kStorage;
        // The manager is set by name on the next line, while the two null services are left out of
        // this scene.
        PopupServices ps{&data, nullptr, nullptr, queue.Poster()};
        ps.moreGames = &manager;
        popups = std::make_unique<PopupContainer>(interface, ps);
        ui.SetPopupContainer(popups.get());
    }
    // The manager of the popups holds raw pointers to the container and the interface, and as a
    // member declared before the container it would outlive it. Both pointers are cleared first,
    // then the container goes while everything it was given still exists.
    ~MoreGamesScene() {
        ui.SetPopupContainer(nullptr);
        ui.SetInterface(nullptr);
        popups.reset();
    }
    // Rows bring their own line ends; the header already has one.
    void ServeTable(const std::string& rows) {
        web.Serve(std::string(kStorage) + "MoreGame/Datas/AppConfig.csv", kHeader + rows);
    }
    void ServeIcon(const std::string& name, std::string bytes) {
        web.Serve(std::string(kStorage) + "MoreGame/Images/" + name + ".png", std::move(bytes));
    }
    // Loads the catalogue as the lobby does, then opens the popup.
    void LoadAndOpen() {
        manager.Init([this](bool r) { loaded = r; });
        // Stops at the first answer, even a false one, and gives up after 600 frames. Each turn
        // drains the queue because the web client posts its results there.
        for (int i = 0; i < 600 && !loaded; ++i) {
            backend.Step({}, gt::HeadlessBackend::Draw::No);
            queue.Drain();
        }
        // A failed ASSERT leaves only this helper, not the calling test, so each test checks the
        // value of loaded again after the call.
        ASSERT_TRUE(loaded.has_value());
        ui.OpenMoreGames();
        backend.Step({}, gt::HeadlessBackend::Draw::No);
    }
    MoreGamePopup& Popup() { return popups->MoreGamePopup(); }
    // The names of the rows shown, top to bottom.
    std::vector<std::string> Shown() {
        // Rows are ordered by where they stand on the canvas, not by their place in Items(). The y
        // is negated so that the highest comes first: rows at y 200 and 100 sort as -200 and -100.
        // Hidden rows are skipped.
        std::vector<std::pair<float, std::string>> rows;
        for (const auto& item : Popup().Items())
            if (item->Root().ActiveSelf())
                rows.emplace_back(
                    -item->Root().CanvasRect().y,
                    std::string(gt::ui::inspect::TextAt(interface, std::string(kList) + "/Content/" +
                                                                       item->Root().Name() + "/Name")));
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> names;
        for (auto& r : rows)
            names.push_back(r.second);
        return names;
    }
    // Work the click posted to the queue is run before returning, so Shown() can be read straight
    // away.
    ClickResult ClickTab(std::string_view tab) {
        const auto r = gt::ui::inspect::Click(backend, interface,
                                              std::string("Popups/MoreGamePopup/Panel/") + std::string(tab));
        queue.Drain();
        return r;
    }
};

TEST(MoreGamesPopupTest, TabsShowEachCategoryAndATappedAppOpensItsStorePage) {
    MoreGamesScene s;
    // The third name has a comma inside quotes and must stay one field; split there, its package
    // name would land in the wrong column.
    s.ServeTable("Casual,Pebble Pilot,pebble_pilot,com.gemtidestudio.pebblepilot\n"
                 "Action,Rocket Rake,rocket_rake,com.gemtidestudio.rocketrake\n"
                 "Casual,\"Moss, Moons and Mushrooms\",moss_moons,com.gemtidestudio.mossmoons\n");
    for (const char* icon : {"pebble_pilot", "rocket_rake", "moss_moons"})
        s.ServeIcon(icon, ShippedIcon(icon));
    s.LoadAndOpen();
    ASSERT_EQ(s.loaded, true);
    EXPECT_EQ(s.Shown(),
              (std::vector<std::string>{"Pebble Pilot", "Rocket Rake", "Moss, Moons and Mushrooms"}));
    for (const auto& item : s.Popup().Items())
        EXPECT_TRUE(item->HasIcon());
    EXPECT_FALSE(s.Popup().EmptyText().ActiveSelf());

    ASSERT_EQ(s.ClickTab("Casual"), ClickResult::Clicked);
    EXPECT_EQ(s.Shown(), (std::vector<std::string>{"Pebble Pilot", "Moss, Moons and Mushrooms"}));
    ASSERT_EQ(s.ClickTab("Action"), ClickResult::Clicked);
    EXPECT_EQ(s.Shown(), (std::vector<std::string>{"Rocket Rake"}));

    // GET on the one action game: its page in the store, through the opener.
    const MoreGameItem* rake = nullptr;
    // The Action tab left one row active, so the last active item found is that one.
    for (const auto& item : s.Popup().Items())
        if (item->Root().ActiveSelf()) rake = item.get();
    ASSERT_NE(rake, nullptr);
    ASSERT_EQ(gt::ui::inspect::Click(s.backend, s.interface,
                                     std::string(kList) + "/Content/" + rake->Root().Name() + "/Get"),
              ClickResult::Clicked);
    EXPECT_EQ(s.opener.opened,
              std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=com.gemtidestudio.rocketrake"});

    // Reopened, the popup starts again on every app.
    s.Popup().Exit();
    s.ui.OpenMoreGames();
    // The popup was closed on the Action tab, which showed one row; three rows mean the filter did
    // not carry over.
    EXPECT_EQ(s.Shown().size(), 3u);
    const auto* all = dynamic_cast<const gt::ui::Toggle*>(s.interface.Find("Popups/MoreGamePopup/Panel/All"));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->IsOn());
}

TEST(MoreGamesPopupTest, AnAppWithoutItsIconShowsTheBlankAndBadRowsAreNotShown) {
    MoreGamesScene s;
    s.ServeTable("Casual,Pebble Pilot,pebble_pilot,com.gemtidestudio.pebblepilot\n"
                 "Puzzle,Unknown Kind,rocket_rake,com.gemtidestudio.rocketrake\n"      // no category of ours
                 "Action,Lantern Drift,lantern_drift,com.gemtidestudio.lanterndrift\n" // its icon is missing
                 "Casual,Tidepool Tiles,tidepool_tiles,com.gemtidestudio.tidepooltiles\n"); // icon too big
    s.ServeIcon("pebble_pilot", ShippedIcon("pebble_pilot"));
    // The eight-byte PNG signature followed by 307,200 filler bytes.
    s.ServeIcon("tidepool_tiles", "\x89PNG\r\n\x1a\n" + std::string(300 * 1024, 'x'));
    s.LoadAndOpen();
    ASSERT_EQ(s.loaded, true);
    EXPECT_EQ(s.Shown(), (std::vector<std::string>{"Pebble Pilot", "Lantern Drift", "Tidepool Tiles"}));
    const auto& items = s.Popup().Items();
    // At least three, not exactly three: Shown() counts active rows only, while the checks below
    // need just the first three items to exist. The unknown category takes no place among them, so
    // index 1 is Lantern Drift and index 2 Tidepool Tiles.
    ASSERT_GE(items.size(), 3u);
    EXPECT_TRUE(items[0]->HasIcon());
    EXPECT_FALSE(items[1]->HasIcon());
    EXPECT_EQ(items[1]->MainImg().ArtName(), "app_missing");
    EXPECT_FALSE(items[2]->HasIcon());
    EXPECT_EQ(items[2]->MainImg().ArtName(), "app_missing");
    // A row without its icon still opens its page.
    ASSERT_EQ(gt::ui::inspect::Click(s.backend, s.interface,
                                     std::string(kList) + "/Content/" + items[1]->Root().Name() + "/Get"),
              ClickResult::Clicked);
    EXPECT_EQ(s.opener.opened.size(), 1u);
}

TEST(MoreGamesPopupTest, ATableThatIsNoCatalogueLeavesThePopupSayingSo) {
    for (const std::string_view table : {"", "\"unterminated,quote\n,,,\n"}) {
        SCOPED_TRACE(table);
        // A new scene for each table, so no catalogue, answer or tab is carried over from the one
        // before.
        MoreGamesScene s;
        s.ServeTable(std::string(table));
        s.LoadAndOpen();
        // False, not merely empty: the manager did answer, and its answer was that loading failed.
        // The popup is still opened after that.
        EXPECT_EQ(s.loaded, false);
        EXPECT_TRUE(s.Shown().empty());
        EXPECT_TRUE(gt::ui::inspect::VisibleAt(s.interface, "Popups/MoreGamePopup/Panel/Well/Empty"));
        // Every tab says the same.
        ASSERT_EQ(s.ClickTab("Casual"), ClickResult::Clicked);
        EXPECT_TRUE(gt::ui::inspect::VisibleAt(s.interface, "Popups/MoreGamePopup/Panel/Well/Empty"));
    }
}

} // namespace
