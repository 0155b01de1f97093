// Vibration requests: the player's setting stops them before the device, a
// stop always reaches it, and without a device a request is only recorded.
#include "services/HapticManager.hpp"

#include "platform/Prefs.hpp"
#include "player/Data.hpp"

#include <gtest/gtest.h>

TEST(HapticManagerTest, TheSettingGatesRequestsButNeverAStop) {
    gt::MemoryPrefs prefs;
    Data data(prefs);
    data.LoadGameData();
    ASSERT_EQ(Data::Inst, &data);
    gt::RecordedHaptics device;
    HapticManager haptics(&device);
    EXPECT_TRUE(haptics.HasDevice());

    haptics.Enter(40);
    haptics.Enter(10); // replaces the running one
    data.SetIsHapticOff(true);
    haptics.Enter(500);
    haptics.Cancel();
    data.SetIsHapticOff(false);
    haptics.Enter(25);
    EXPECT_EQ(device.Requests(), (std::vector<long>{40, 10, 0, 25}));
    EXPECT_EQ(haptics.RequestCount(), 3);
    EXPECT_EQ(haptics.LastMs(), 25);
    EXPECT_EQ(haptics.CancelCount(), 1);
}

TEST(HapticManagerTest, WithoutADeviceRequestsAreRecordedOnly) {
    HapticManager haptics(nullptr);
    EXPECT_FALSE(haptics.HasDevice());
    haptics.Enter(30);
    haptics.Cancel();
    EXPECT_EQ(haptics.RequestCount(), 1);
    EXPECT_EQ(haptics.LastMs(), 30);
    EXPECT_EQ(haptics.CancelCount(), 1);
}
