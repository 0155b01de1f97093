// The forty sounds of the game. The values are fixed (the sound table and the clips are named
// after the members, exact case), so new sounds go at the end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Gives each sound a fixed number and a text name, and converts between the two. A member's value
// is also its index in kSoundNameTexts, so the enum, the count and the text array form one table
// in three parts that must change together. SoundNameText goes from value to text by direct index
// after a range check; ParseSoundName goes back by searching the same array, so a listed name
// survives the round trip. Everything here is a compile-time constant or a pure function, so there
// is no set-up order to respect.
enum class eSoundName : std::int32_t {
    Game_map_music = 0,
    Game_music = 1,
    Game_music_2 = 2,
    Game_music_blitz = 3,
    Game_music_2_blitz = 4,
    Game_over_1 = 5,
    Game_over_2 = 6,
    Button = 7,
    Level00_complete = 8,
    Excellent = 9,
    Good = 10,
    Nice = 11,
    Ready = 12,
    Go = 13,
    GameOver = 14,
    Create_bonus = 15,
    Drop = 16,
    Drop3 = 17,
    Drop4 = 18,
    Stripes_bonus = 19,
    Explosion = 20,
    Color_bomb = 21,
    Wrong_match = 22,
    Jelly_crash_1 = 23,
    Jelly_crash_2 = 24,
    Jelly_crash_3 = 25,
    Jelly_crash_4 = 26,
    Jelly_crash_5 = 27,
    Jelly_crash_6 = 28,
    Jelly_crash_7 = 29,
    Jelly_crash_8 = 30,
    Jelly_crash_9 = 31,
    Jelly_crash_10 = 32,
    Jelly_destroy_1 = 33,
    Jelly_destroy_2 = 34,
    No_match = 35,
    Warning_time = 36,
    Cheers = 37,
    ComboGoodNice = 38,
    ComboExcellent = 39,
};

// One more than the highest value, ComboExcellent = 39, which holds only while the values run from
// 0 without gaps. It sizes the text array and bounds both conversions, so a sound added to the
// enum without raising it would get an empty text and could not be parsed.
inline constexpr int kSoundNameCount = 40;

// Entry i must spell the member whose value is i: entry 25 is "Jelly_crash_3", and Jelly_crash_3 =
// 25. The compiler rejects too many entries but not too few, which leave empty views at the end; a
// swapped pair also compiles and gives each sound the other's name.
inline constexpr std::array<std::string_view, kSoundNameCount> kSoundNameTexts = {"Game_map_music",
                                                                                  "Game_music",
                                                                                  "Game_music_2",
                                                                                  "Game_music_blitz",
                                                                                  "Game_music_2_blitz",
                                                                                  "Game_over_1",
                                                                                  "Game_over_2",
                                                                                  "Button",
                                                                                  "Level00_complete",
                                                                                  "Excellent",
                                                                                  "Good",
                                                                                  "Nice",
                                                                                  "Ready",
                                                                                  "Go",
                                                                                  "GameOver",
                                                                                  "Create_bonus",
                                                                                  "Drop",
                                                                                  "Drop3",
                                                                                  "Drop4",
                                                                                  "Stripes_bonus",
                                                                                  "Explosion",
                                                                                  "Color_bomb",
                                                                                  "Wrong_match",
                                                                                  "Jelly_crash_1",
                                                                                  "Jelly_crash_2",
                                                                                  "Jelly_crash_3",
                                                                                  "Jelly_crash_4",
                                                                                  "Jelly_crash_5",
                                                                                  "Jelly_crash_6",
                                                                                  "Jelly_crash_7",
                                                                                  "Jelly_crash_8",
                                                                                  "Jelly_crash_9",
                                                                                  "Jelly_crash_10",
                                                                                  "Jelly_destroy_1",
                                                                                  "Jelly_destroy_2",
                                                                                  "No_match",
                                                                                  "Warning_time",
                                                                                  "Cheers",
                                                                                  "ComboGoodNice",
                                                                                  "ComboExcellent"};

// The member's name ("Jelly_crash_3"); empty for a value outside the enumeration.
constexpr std::string_view SoundNameText(eSoundName name) {
    // The underlying type is signed, so a value cast from a bad number can be negative and needs
    // the lower bound too.
    auto i = static_cast<std::int32_t>(name);
    // The range test comes before the index, so -1 and 40 give an empty view instead of reading
    // outside the array.
    return i >= 0 && i < kSoundNameCount ? kSoundNameTexts[static_cast<size_t>(i)] : std::string_view();
}

// The member with exactly this name (case matters), if there is one.
constexpr std::optional<eSoundName> ParseSoundName(std::string_view text) {
    // Whole texts are compared in value order, so the index of the match is the value: "Drop3"
    // passes "Drop" at 16 and matches at 17.
    for (int i = 0; i < kSoundNameCount; ++i)
        if (kSoundNameTexts[static_cast<size_t>(i)] == text) return static_cast<eSoundName>(i);
    // Empty text ends here too, as long as no entry of the array is left empty.
    return std::nullopt;
}
