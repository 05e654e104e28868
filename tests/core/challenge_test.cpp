/*
 * Letter and word rounds run here against small content trees built in a temporary resource root,
 * with a fixed seed so that the draws can be written down as expected values. A test first creates
 * files, then builds a round, which lists its pool at that moment, and then draws or plays. What
 * is spoken lands in a vector through a recording speech device. What is played goes through SDL's
 * disk driver into a raw file, which is read back as segments of constant sample value after the
 * player has shut down.
 */
#include "core/challenge.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "core/paths.h"
#include "support/devices.h"
#include "support/environment.h"
#include "support/speech_recorder.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using challenge::LettersChallenge;
using challenge::WordsChallenge;

// These paths are relative to the resource root and repeat the layout the loaders look for; if the
// two drift apart, the pools come up empty.
const fs::path ARABIC_LETTERS = "tutorials/characters/arabic";
const fs::path ENGLISH_LETTERS = "tutorials/characters/english";
const fs::path ARABIC_WORDS = "tutorials/words/arabic/words.txt";
const fs::path ENGLISH_WORDS = "tutorials/words/english/words.txt";

// A fresh resource root for each test.
class ChallengeContent : public ::testing::Test {
protected:
    // Members are built before this body runs, so the folder exists when it becomes the resource
    // root. Constructors of derived fixtures run later and can already write under it.
    ChallengeContent() { paths::fix(root.path()); }

    // Binary mode keeps the bytes as given; text mode on Windows would turn \n into \r\n. The
    // temporary stream closes at the end of the statement, so the file is complete when the caller
    // goes on, and an earlier file of that name is replaced.
    void write(const fs::path& relative, const std::string& bytes) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    // The folder is created even for an empty list of names. The names go through from_utf8
    // because a path built from a narrow string on Windows is read in the system code page.
    void letters(const fs::path& folder, std::initializer_list<const char*> names) const {
        fs::create_directories(root / folder);
        for (const char* name : names) root.touch(folder / paths::from_utf8(name));
    }

    test::TempDir root;
    // Expected draws depend on this seed and on how many numbers were taken before, so an extra
    // draw in a test shifts the results after it.
    challenge::Generator random{7};
};

// The .wav names of a folder in the order the file system lists them.
std::vector<std::string> listed_wavs(const fs::path& folder) {
    std::vector<std::string> names;
    // Directory iteration has no specified order, so the expected order is read from the same
    // folder rather than sorted or written down.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".wav") && !entry.is_directory()) names.push_back(name);
    }
    return names;
}

TEST_F(ChallengeContent, ListingKeepsFolderOrderAndOnlyLowerCaseWav) {
    letters(ARABIC_LETTERS,
            {"ب.wav", "ا.wav", "ت.WAV", "ث.Wav", "notes.txt", "ج.wav.bak", "ح.wav", "د.wave"});
    fs::create_directories(root / ARABIC_LETTERS / "folder.wav");
    const std::vector<std::string> expected = listed_wavs(root / ARABIC_LETTERS);
    // The helper's own result is checked first, as a set because its order is unknown; otherwise
    // the same mistake in helper and loader would go unseen.
    ASSERT_EQ(std::set<std::string>(expected.begin(), expected.end()),
              (std::set<std::string>{"ا.wav", "ب.wav", "ح.wav"}));
    EXPECT_EQ(LettersChallenge::load_letters("arabic"), expected);

    letters("tutorials/challenges/true", {"1.wav", "2.WAV"});
    fs::create_directories(root / "tutorials/challenges/false");
    EXPECT_EQ(LettersChallenge::feedback_sounds("true"), std::vector<std::string>{"1.wav"});
    EXPECT_TRUE(LettersChallenge::feedback_sounds("false").empty());
    // A missing folder gives an empty list, just as the empty folder above does, and no exception.
    EXPECT_TRUE(LettersChallenge::load_letters("english").empty());  // no folder
}

TEST_F(ChallengeContent, LanguageCodeChoosesTheFolders) {
    letters(ARABIC_LETTERS, {"ب.wav"});
    letters(ENGLISH_LETTERS, {"a.wav"});
    write(ARABIC_WORDS, "كتاب");
    write(ENGLISH_WORDS, "book");
    struct Case {
        int language;
        const char* path;
        const char* letter;
        const char* other;
        const char* word;
    };
    // Codes other than 0 and 1 fall back to Arabic, yet the round keeps the number it was given.
    // Each pool holds one entry, so the random draw can have only one outcome.
    for (const Case& c :
         {Case{0, "arabic", "ب.wav", "a.wav", "كتاب"}, Case{1, "english", "a.wav", "ب.wav", "book"},
          Case{5, "arabic", "ب.wav", "a.wav", "كتاب"},
          Case{-1, "arabic", "ب.wav", "a.wav", "كتاب"}}) {
        SCOPED_TRACE(c.language);
        const LettersChallenge content(1, c.language, random);
        EXPECT_EQ(content.language, c.language);
        EXPECT_EQ(content.path, c.path);
        EXPECT_EQ(content.letters, std::vector<std::string>{c.letter});
        EXPECT_EQ(content.other_letters, std::vector<std::string>{c.other});
        EXPECT_EQ(content.character, c.letter);
        EXPECT_EQ(challenge::load_words(c.language), std::vector<std::string>{c.word});
        EXPECT_EQ(WordsChallenge(1, c.language, random).word, c.word);
    }
}

TEST_F(ChallengeContent, LetterTestsCompareWholeNamesExactly) {
    letters(ARABIC_LETTERS, {"ب.wav", "ة.wav"});
    letters(ENGLISH_LETTERS, {"a.wav", "b.wav", "ab.wav"});
    const LettersChallenge arabic(1, 0, random);
    struct Case {
        const char* text;
        bool available;
        bool other;
    };
    // The text is matched against the clip name without its .wav, in full and with case: ab is
    // found, but ba, A and a name with a trailing blank are not. The file name itself, extension
    // included, is no match either.
    const Case cases[] = {
        {"ب", true, false},   {"ة", true, false},   {"a", false, true}, {"ab", false, true},
        {"A", false, false},  {"ba", false, false}, {"", false, false}, {"ب.wav", false, false},
        {"ب ", false, false}, {"1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(arabic.is_available(c.text), c.available);
        EXPECT_EQ(arabic.is_other_language_letter(c.text), c.other);
    }
}

TEST_F(ChallengeContent, EmptyPoolsGiveNoItem) {
    fs::create_directories(root / ARABIC_LETTERS);
    // The two kinds of round report an empty pool differently: the letter is an optional without a
    // value, the word an empty string. Callers must test the letter before using it.
    LettersChallenge letters_round(1, 0, random);
    EXPECT_FALSE(letters_round.character);
    EXPECT_FALSE(letters_round.next());
    EXPECT_FALSE(letters_round.character);
    letters_round.play();  // nothing to voice

    WordsChallenge words_round(1, 0, random);  // no word file at all
    EXPECT_TRUE(words_round.words.empty());
    EXPECT_EQ(words_round.word, "");
    EXPECT_EQ(words_round.next(), "");
}

// Each pool drawn from afresh with one seed: the first item, then each next(). The sequences are
// what libstdc++'s distributions make of std::mt19937 for that seed.
TEST_F(ChallengeContent, DrawsNeverRepeatTheCurrentItemUnlessThereIsNoOther) {
    struct Case {
        const char* name;
        std::string file;                  // the word file; its words also name the letter clips
        std::string words;                 // the words drawn, blank-separated
        std::vector<std::size_t> letters;  // places in the pool as the folder lists it
    };
    // The current item is excluded by value, not by position: with three equal words and one
    // other, the draws alternate strictly. When no different value exists, the same item comes
    // again. The four-entry row starts at place 0, then 3, 1, 3, which are the first, fourth,
    // second and fourth words.
    const Case cases[] = {
        {"one entry", "ا", "ا ا ا ا", {0, 0, 0, 0}},
        {"one entry twice", "ا ا", "ا ا ا ا", {0, 0, 0, 0}},
        {"two entries", "ا ب", "ا ب ا ب ا ب", {0, 1, 0, 1, 0, 1}},
        {"two distinct among duplicates", "ا ا ا ب", "ا ب ا ب ا ب", {0, 1, 0, 1, 0, 1}},
        {"four entries",
         "ا ب ت ث",
         "ا ث ب ث ت ب ث ب ت ب ت ا ب ا ب ت",
         {0, 3, 1, 3, 2, 1, 3, 1, 2, 1, 2, 0, 1, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clips left over from the row before would enlarge the letter pool and change its draws.
        fs::remove_all(root / "tutorials");
        write(ARABIC_WORDS, c.file);
        fs::create_directories(root / ARABIC_LETTERS);
        // Repeated words touch the same file, so the pools can differ in size: the row with four
        // words has only two clips.
        for (const std::string& word : challenge::load_words(0))
            root.touch(ARABIC_LETTERS / paths::from_utf8(word + ".wav"));

        challenge::Generator word_random{7};
        WordsChallenge word_round(1, 0, word_random);
        std::string words = word_round.word;
        for (std::size_t i = 1; i < c.letters.size(); ++i) words += " " + word_round.next();
        EXPECT_EQ(words, c.words);

        // A second generator with the same seed lets the letters start from the same point as the
        // words instead of continuing after them.
        challenge::Generator letter_random{7};
        LettersChallenge letter_round(1, 0, letter_random);
        const std::vector<std::string>& pool = letter_round.letters;
        std::vector<std::size_t> letters;
        // The first pass takes the item drawn on construction, later passes take next(). The size
        // test comes after the step, so one more letter is drawn than is compared.
        for (auto letter = letter_round.character; letters.size() < c.letters.size();
             letter = letter_round.next()) {
            ASSERT_TRUE(letter);
            letters.push_back(static_cast<std::size_t>(
                std::find(pool.begin(), pool.end(), *letter) - pool.begin()));
        }
        // Places are compared, not names, because which letter stands at a place depends on the
        // file system's listing order.
        EXPECT_EQ(letters, c.letters);
    }
}

TEST_F(ChallengeContent, WordFilesSplitAtUnicodeWhiteSpace) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> words;
    };
    // The file is validated as a whole: one ill-formed sequence discards the good words around it
    // too. Zero-width space, soft hyphen and byte-order mark are not white space in Unicode, so
    // they stay inside words.
    const Case cases[] = {
        {"blanks, tabs and line ends",
         "one two\tthree\n\nfour  \r\nfive\v six\fseven",
         {"one", "two", "three", "four", "five", "six", "seven"}},
        {"leading and trailing white space", " \n\t أحمد سعيد \r\n", {"أحمد", "سعيد"}},
        {"duplicates and order kept", "ب ا ب", {"ب", "ا", "ب"}},
        {"diacritics kept", "مَدْرَسَة كِتَاب", {"مَدْرَسَة", "كِتَاب"}},
        {"byte-order mark stays on the first word",
         "\xEF\xBB\xBFكلمة أخرى",
         {"\xEF\xBB\xBFكلمة", "أخرى"}},
        {"no-break, ideographic and other Unicode spaces",
         "a\u00A0b\u3000c\u2003d\u0085e\u2028f\u1680g\u202Fh",
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"format characters are not white space",
         "a\u200Bb c\uFEFFd e\u00ADf g\u180Eh i\x1Fj",
         {"a\u200Bb", "c\uFEFFd", "e\u00ADf", "g\u180Eh", "i\x1Fj"}},
        {"nothing but white space", " \n\u3000\t", {}},
        {"empty file", "", {}},
        {"invalid byte", "good \xFF words", {}},
        {"truncated sequence at the end", "كلمة \xD9", {}},
        {"overlong encoding", "a \xC0\x80 b", {}},
        {"encoded surrogate", "a \xED\xA0\x80 b", {}},
        {"lone continuation byte", "\x80 a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ARABIC_WORDS, c.bytes);
        EXPECT_EQ(challenge::load_words(0), c.words);
    }
}

TEST_F(ChallengeContent, UnreadableWordFilesGiveNoWords) {
    EXPECT_TRUE(challenge::load_words(0).empty());  // missing
    fs::create_directories(root / ARABIC_WORDS);    // a folder where the file should be
    EXPECT_TRUE(challenge::load_words(0).empty());
    // C3 announces a two-byte sequence and the bracket is no continuation byte, so even the word
    // before it is lost.
    write(ENGLISH_WORDS, "fine \xC3( broken");
    const WordsChallenge round(1, 1, random);
    EXPECT_TRUE(round.words.empty());
    EXPECT_EQ(round.word, "");
}

TEST_F(ChallengeContent, WordsRoundSpeaksTheWordAndRandomFeedback) {
    // Declared before the devices, and so destroyed after them, because the recorder keeps the
    // address of this vector.
    std::vector<std::string> spoken;
    test::Devices devices(std::make_unique<test::SpeechRecorder>(&spoken));
    write(ARABIC_WORDS, "مَدْرَسَة");
    const WordsChallenge round(1, 0, random);
    round.play();
    ASSERT_EQ(spoken, std::vector<std::string>{"مَدْرَسَة"});

    // For the fixture's seed, ten answers each way reach every praise and every error word.
    std::vector<std::string> praise, errors;
    // Praise and error draws take turns on one generator, so the lists below hold only for this
    // order of calls. Unlike the items of a round, feedback may repeat at once: the fourth to
    // sixth praises are the same word.
    for (int i = 0; i < 10; ++i) {
        spoken.clear();
        round.correct();
        round.incorrect(true);
        // Each answer must speak exactly once, and the check has to stop the test before the
        // indexing below.
        ASSERT_EQ(spoken.size(), 2u);
        praise.push_back(spoken[0]);
        errors.push_back(spoken[1]);
    }
    EXPECT_EQ(praise, (std::vector<std::string>{"رائع", "أحسنت", "صحيح", "أحسنت", "أحسنت", "أحسنت",
                                                "رائع", "أحسنت", "رائع", "عظيم"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"حاول مجددًا", "جواب خاطئ", "حاول مجددًا",
                                                "حاول مجددًا", "جواب خاطئ", "جواب خاطئ", "خطأ",
                                                "خطأ", "جواب خاطئ", "حاول مجددًا"}));
}

// Letters are heard through the mixer writing to a file; each clip is one constant sample value.
class LetterVoicing : public ChallengeContent {
protected:
    // The clips and the output path are prepared here, before a test calls setup(). The praise
    // folder also holds a clip with an upper-case extension and its own sample value, so picking
    // it by mistake would show in the output.
    LetterVoicing() {
        test::write_wav(root / ARABIC_LETTERS / u8"ب.wav", test::frames_for_ms(80), LETTER);
        test::write_wav(root / "tutorials/challenges/true/yes.wav", test::frames_for_ms(60),
                        PRAISE);
        // Not named YES.WAV: Windows would take that for yes.wav itself.
        test::write_wav(root / "tutorials/challenges/true/LOUD.WAV", test::frames_for_ms(60), 7000);
        fs::create_directories(root / "tutorials/challenges/false");
        test::set_disk_audio_output(root / "out.raw");
    }
    // Shutting down here comes before the base class removes the temporary folder that holds the
    // output file. The player may already be shut down by heard(), so a second call has to be
    // harmless.
    ~LetterVoicing() override { player().shutdown(); }

    // Looked up on every call because a test may replace the devices; a stored reference would
    // dangle.
    sound::Player& player() const { return *devices->player; }

    using Clips = std::vector<std::pair<std::int16_t, long long>>;
    static Clips clips_of(const std::vector<test::Segment>& sounded) {
        Clips clips;
        for (const auto& segment : sounded) clips.emplace_back(segment.value, segment.frames);
        return clips;
    }
    // The clips heard, as (value, length in frames), once the channel has stayed silent long
    // enough for a queued clip to start.
    Clips heard() {
        // The loop ends after 150 ms without a playing sound on channel 0, or after five seconds
        // in all. Each poll that finds the channel busy restarts the quiet period, so a short gap
        // between two queued clips does not end the wait.
        auto quiet_since = std::chrono::steady_clock::now();
        const auto give_up = quiet_since + 5s;
        while (std::chrono::steady_clock::now() < give_up &&
               std::chrono::steady_clock::now() - quiet_since < 150ms) {
            if (Mix_Playing(0)) quiet_since = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(5ms);
        }
        // The player stops first so that the file is no longer being written when it is read.
        player().shutdown();
        return clips_of(test::sounding(test::read_segments(root / "out.raw")));
    }
    // The same, once the clips heard are `expected` and have played out.
    Clips heard(const Clips& expected) {
        // Waiting for the expected clips keeps a slow start from being taken for silence. The
        // result is then read afresh, so if they never come the caller's comparison still shows
        // what was heard.
        test::sounding_until(root / "out.raw", [&](const auto& sounded, bool played_out) {
            return played_out && clips_of(sounded) == expected;
        });
        return heard();
    }

    static constexpr std::int16_t LETTER = 1000;
    static constexpr std::int16_t PRAISE = 2000;
    // Order matters: the driver is chosen before the devices are built, and the devices are
    // destroyed before the environment settings are.
    test::ScopedEnvironment driver{"SDL_AUDIODRIVER", "disk"};
    test::ScopedEnvironment disk_file{"SDL_DISKAUDIOFILE", std::nullopt};
    std::unique_ptr<test::Devices> devices = std::make_unique<test::Devices>();
};

TEST_F(LetterVoicing, LetterThenQueuedPraiseAndASilentEmptyErrorFolder) {
    ASSERT_TRUE(player().setup());
    const LettersChallenge round(1, 0, random);
    round.play();
    round.correct(true);  // queued behind the letter
    round.incorrect();    // no clip: must not cut what plays
    // Full lengths are part of the check: had the praise or the silent error cut the letter, its
    // segment would be shorter than 80 ms. The differing values keep the two clips apart even if
    // no silence lies between them.
    const Clips expected{{LETTER, test::frames_for_ms(80)}, {PRAISE, test::frames_for_ms(60)}};
    EXPECT_EQ(heard(expected), expected);
}

TEST_F(LetterVoicing, ALetterWhoseClipCannotBeHeardIsSpokenInstead) {
    std::vector<std::string> spoken;
    // The fixture's devices, now with speech caught.
    devices.reset();
    // The old devices are released beforehand, since a plain assignment would build the new ones
    // while the old still existed.
    devices = std::make_unique<test::Devices>(std::make_unique<test::SpeechRecorder>(&spoken));
    ASSERT_TRUE(player().setup());
    const fs::path letter = root / ARABIC_LETTERS / u8"ت.wav";
    struct Case {
        const char* name;
        bool broken;  // else removed once the round has listed it
        bool wait;
    };
    for (const Case& c : {Case{"broken, at once (F2)", true, false},
                          {"broken, queued", true, true},
                          {"gone, at once (F2)", false, false},
                          {"gone, queued", false, true}}) {
        SCOPED_TRACE(c.name);
        // This also removes the fixture's own letter, leaving one clip in the pool and so a
        // certain draw.
        fs::remove_all(root / ARABIC_LETTERS);
        if (c.broken) {
            fs::create_directories(letter.parent_path());
            std::ofstream(letter) << "not a wave file";
        } else {
            test::write_wav(letter, test::frames_for_ms(80), LETTER);
        }
        const LettersChallenge round(1, 0, random);
        ASSERT_EQ(round.character, "ت.wav");
        // Removal must follow the round's construction; a clip missing earlier would not be
        // listed, and there would be no letter to speak.
        if (!c.broken) fs::remove(letter);
        spoken.clear();
        round.play(c.wait);
        // The letter is spoken once and without its extension, whether the clip is unreadable or
        // gone and whether or not play was asked to wait.
        EXPECT_EQ(spoken, std::vector<std::string>{"ت"});
    }
    // Checked after the loop because heard() shuts the player down; one look at the output covers
    // the four rows.
    EXPECT_TRUE(heard().empty());
}

}  // namespace
}  // namespace zerbavo
