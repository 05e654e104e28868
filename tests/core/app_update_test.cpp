#include "core/app_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/paths.h"
#include "platform/network.h"
#include "support/environment.h"
#include "support/temp_dir.h"
#include "support/update_server.h"

namespace zerbavo::app_update {
namespace {
namespace fs = std::filesystem;
using test::pattern;
using test::read_file;
using test::TempDir;

TEST(AppUpdateVersions, ComparesDigitRunsAsNumbers) {
    const std::string long_run(40, '9');
    struct Case {
        const char* remote;
        std::string current;
        bool newer;
    };
    const Case cases[] = {
        {"1.8", "1.7", true},
        {"1.10", "1.7", true},
        {"2", "1.7", true},
        {"1.7", "1.7", false},
        {"1.7.0", "1.7", false},
        {"1.07", "1.7", false},
        {"1.6.9", "1.7", false},
        {"beta", "1.7", false},
        {"version 1.7.1 (beta)", "1.7", true},
        {"\u0661.\u0668", "1.7", true},   // Arabic-Indic 1.8
        {"\u06F1.\u06F6", "1.7", false},  // Extended Arabic-Indic 1.6
        {"1.9999999999999999999999999999999999999999", "1." + long_run.substr(1) + "8", true},
        {"1.0000000000000000000000000000000000000000008", "1.8", false},
        {"1.100000000000000000000000000000000000000", "1." + long_run, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + " against " + c.current);
        EXPECT_EQ(is_newer_version(c.remote, c.current), c.newer);
    }
    EXPECT_TRUE(is_newer_version("1.8"));  // against the running version
    EXPECT_FALSE(is_newer_version("1.7"));
}

TEST(AppUpdateVersions, PartsAreTheDigitRuns) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(version_parts("1.7"), (Parts{"1", "7"}));
    EXPECT_EQ(version_parts("2.0.1 beta 3"), (Parts{"2", "0", "1", "3"}));
    EXPECT_EQ(version_parts(""), (Parts{"0"}));
    EXPECT_EQ(version_parts("v007.00"), (Parts{"7", "0"}));
    EXPECT_EQ(version_parts("\u0661\u0662-1\u0663"), (Parts{"12", "13"}));
    EXPECT_EQ(version_parts("\xFF"
                            "1\xC3"
                            "2"),
              (Parts{"1", "2"}));  // ill-formed bytes separate
}

struct DocumentCase {
    const char* name;
    std::string body;
    const char* error;  // null: accepted
    const char* version = "";
    bool available = false;
};

TEST(AppUpdateDocument, AcceptsOnlyCompleteObjects) {
    const std::string deep = "{\"version\":" + std::string(100000, '[') + "}";
    const DocumentCase cases[] = {
        {"plain", R"({"version":"1.8","url":"https://h/z.exe"})", nullptr, "1.8", true},
        {"trimmed", "{\"version\":\" \\u00a01.10\\n\",\"url\":\"\\thttps://h/z.exe \"}", nullptr,
         "1.10", true},
        {"other keys ignored", R"({"notes":[1,2],"version":"1.7","url":"u"})", nullptr, "1.7"},
        {"number version", R"({"version":1.8,"url":"u"})", nullptr, "1.8", true},
        {"true version", R"({"version":true,"url":"u"})", nullptr, "true"},
        {"null version", R"({"version":null,"url":"u"})", nullptr, "null"},
        {"object version", R"({"version":{"major":2},"url":"u"})", nullptr, R"({"major":2})", true},
        {"blank version", R"({"version":"  ","url":"u"})", "Incomplete update information."},
        {"missing url", R"({"version":"1.8"})", "Incomplete update information."},
        {"empty object", "{}", "Incomplete update information."},
        {"array", R"(["1.8","u"])", "Invalid update information."},
        {"string", R"("1.8")", "Invalid update information."},
        {"number", "18", "Invalid update information."},
        {"not JSON", "<html>", "Invalid update information."},
        {"empty body", "", "Invalid update information."},
        {"two values", R"({"version":"1.8","url":"u"} {})", "Invalid update information."},
        {"byte-order mark", "\xEF\xBB\xBF{\"version\":\"1.8\",\"url\":\"u\"}",
         "Invalid update information."},
        {"deep nesting", deep, "Invalid update information."},
        {"short digest", R"({"version":"1.8","url":"u","sha256":"abc"})",
         "Invalid update information."},
        {"digest not text", R"({"version":"1.8","url":"u","sha256":12})",
         "Invalid update information."},
        {"invalid UTF-8", "{\"version\":\"1.8\xC0\xAF\",\"url\":\"u\"}",
         "The update information is not valid UTF-8 (byte 15)."},
        {"surrogate", "{\"version\":\"\xED\xA0\x80\",\"url\":\"u\"}",
         "The update information is not valid UTF-8 (byte 12)."},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const UpdateInfo info = parse_update_info(c.body);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(info.version, c.version);
            EXPECT_EQ(info.available, c.available);
            EXPECT_FALSE(info.url.empty());
        } catch (const UpdateError& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(AppUpdateDocument, KeepsThePublishedDigestInLowerCase) {
    const std::string digest(64, 'A');
    const UpdateInfo info = parse_update_info(R"({"version":"1.8","url":"https://h/z.exe",)"
                                              R"("sha256":")" +
                                              digest + "\"}");
    EXPECT_EQ(info.sha256, std::string(64, 'a'));
    EXPECT_EQ(parse_update_info(R"({"version":"1.8","url":"u"})").sha256, "");
}

TEST(AppUpdateFileName, NamesThatCannotLeaveTheFolderOrTripWindowsFallBack) {
    const std::string fallback = "zerbavo_update_1.8.exe";
    struct Case {
        std::string url;
        std::string name;
    };
    const Case cases[] = {
        {"https://h/files/zerbavo-1.8.exe", "zerbavo-1.8.exe"},
        {"https://h/files/setup.exe?token=a/b#part/x", "setup.exe"},
        {"https://h/files/latest/", "latest"},
        {"https://h/files//", "files"},
        {"https://h", fallback},
        {"https://h/", fallback},
        {"https://h?x=/y.exe", fallback},
        {"https://h/a%2F..%2Fb.exe", "a%2F..%2Fb.exe"},  // escapes stay literal
        {"https://h/a/..", fallback},
        {"https://h/a/.", fallback},
        {"https://h/..\\..\\evil.exe", fallback},
        {"https://h/c:evil.exe", fallback},
        {"https://h/a|b.exe", fallback},
        {"https://h/a*.exe", fallback},
        {"https://h/a\"b.exe", fallback},
        {"https://h/a<b>.exe", fallback},
        {std::string("https://h/a\0b.exe", 18), fallback},
        {"https://h/a\x01.exe", fallback},
        {"https://h/a\x7F.exe", fallback},
        {"https://h/CON", fallback},
        {"https://h/con.exe", fallback},
        {"https://h/Lpt1.txt", fallback},
        {"https://h/nul .exe", fallback},
        {"https://h/COM10.exe", "COM10.exe"},
        {"https://h/setup.exe.", fallback},
        {"https://h/setup.exe ", fallback},
        {"https://h/" + std::string(256, 'a'), fallback},
        {"https://h/\xD8\xB2\xD9\x8A\xD8\xB1.exe", "\xD8\xB2\xD9\x8A\xD8\xB1.exe"},
        {"https://h/\xFF.exe", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(update_file_name(c.url, "1.8"), c.name);
    }
    EXPECT_EQ(update_file_name("https://h/", "../1.8\\x:y"), "zerbavo_update_.._1.8_x_y.exe");
    EXPECT_EQ(update_file_name("https://h/", "1.8\x01\xFF"), "zerbavo_update_1.8__.exe");
}

TEST(AppUpdateFileName, PathLiesInTheUpdatesFolderWhichItCreates) {
    TempDir root;
    paths::fix(root.path());
    const fs::path path = update_download_path("https://h/a/..", "1.8");
    EXPECT_EQ(path, paths::data_path() / "updates" / "zerbavo_update_1.8.exe");
    EXPECT_TRUE(fs::is_directory(path.parent_path()));
    EXPECT_EQ(update_download_path("https://h/z.exe", "1.8").parent_path(), path.parent_path());
}

std::string hex(const platform::Sha256::Digest& digest) {
    std::string text;
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// The system's SHA-256 (libcrypto on Linux, CNG on Windows), fed in pieces of `piece` bytes.
std::string sha256_of(const std::string& bytes, std::size_t piece = 65536) {
    auto sha = platform::Sha256::start();
    if (!sha) throw std::runtime_error("no SHA-256");
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        EXPECT_TRUE(sha->add(bytes.data() + at, std::min(piece, bytes.size() - at)));
    const auto digest = sha->finish();
    if (!digest) throw std::runtime_error("SHA-256 failed");
    return hex(*digest);
}

TEST(AppUpdateDigest, TheSystemsSha256GivesThePublishedDigests) {
    struct Case {
        std::string input;
        std::size_t piece;
        const char* digest;
    };
    const Case cases[] = {
        {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), 65536,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(sha256_of(c.input, c.piece), c.digest);
    }
}

struct Report {
    std::uint64_t downloaded;
    std::uint64_t total;
};

// A data directory in a fresh folder and the update tests' HTTPS server (support/update_server.h).
class AppUpdateServer : public testing::Test {
protected:
    AppUpdateServer() { paths::fix(root.path()); }
    ~AppUpdateServer() override { server.release(); }

    fs::path updates() const { return paths::data_path() / "updates"; }
    UpdateInfo fetch(const std::string& path, int timeout = 10) {
        return fetch_update_info(timeout, server.url(path), server.ca_file());
    }
    DownloadOptions options() {
        DownloadOptions o;
        o.ca_bundle = server.ca_file();
        o.progress_callback = [this](std::uint64_t downloaded, std::uint64_t total) {
            reports.push_back({downloaded, total});
            if (on_progress) on_progress(downloaded, total);
        };
        return o;
    }

    TempDir root;
    test::UpdateServer server;
    std::vector<Report> reports;
    std::function<void(std::uint64_t, std::uint64_t)> on_progress;
};

TEST_F(AppUpdateServer, FetchReadsTheDocumentAndFollowsRedirects) {
    for (const char* path : {"/media/versions/zerbavo_version_info.json", "/moved"}) {
        SCOPED_TRACE(path);
        const UpdateInfo info = fetch(path);
        EXPECT_EQ(info.version, "1.10");
        EXPECT_EQ(info.url, "https://example.org/zerbavo-1.10.exe");
        EXPECT_TRUE(info.available);
    }
}

TEST_F(AppUpdateServer, FetchFailuresCarryTheClientsOwnText) {
    struct Case {
        const char* name;
        std::function<UpdateInfo()> call;
        const char* message_part;
    };
    const Case cases[] = {
        {"404", [&] { return fetch("/missing"); }, "404"},
        {"500", [&] { return fetch("/broken"); }, "500"},
        {"redirect to http", [&] { return fetch("/to-http"); }, "not HTTPS"},
        {"http address",
         [&] { return fetch_update_info(10, server.plain_url("/doc"), server.ca_file()); },
         "not an HTTPS address"},
        {"refused", [&] { return fetch_update_info(2, "https://127.0.0.1:1/", server.ca_file()); },
         "127.0.0.1"},
        {"invalid UTF-8", [&] { return fetch("/latin1"); }, "not valid UTF-8"},
        {"stalled past the time-out", [&] { return fetch("/stall", 1); }, "too slow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << error.what();
        }
    }
    EXPECT_FALSE(fs::exists(updates()));
}

// Each kind of failure the user can act on gets its own Arabic sentence, said before the
// client's English detail; the rest keep only the detail, under the message site's own line.
TEST_F(AppUpdateServer, EachKindOfFailureIsExplainedInArabicFirst) {
    DownloadOptions wrong_digest = options();
    wrong_digest.sha256 = std::string(64, '0');
    struct Case {
        const char* name;
        std::function<void()> call;
        FailureKind kind;
    };
    std::vector<Case> cases = {
        {"404", [&] { fetch("/missing"); }, FailureKind::file_refused},
        {"download 404", [&] { download_update(server.url("/gone.exe"), "1.8", options()); },
         FailureKind::file_refused},
        {"connection refused",
         [&] { fetch_update_info(2, "https://127.0.0.1:1/", server.ca_file()); },
         FailureKind::no_network},
        {"no such host",
         [&] { fetch_update_info(5, "https://zerbavo-no-such-host.invalid/", server.ca_file()); },
         FailureKind::server_not_found},
        {"stalled past the time-out", [&] { fetch("/stall", 1); }, FailureKind::timed_out},
        {"digest", [&] { download_update(server.url("/files/setup.exe"), "1.8", wrong_digest); },
         FailureKind::digest_mismatch},
        {"invalid UTF-8", [&] { fetch("/latin1"); }, FailureKind::other},
    };
    if (!test::under_wine())  // Wine's Schannel does not check against the system's roots
        cases.push_back({"untrusted certificate",
                         [&] { fetch_update_info(10, server.url("/doc")); },
                         FailureKind::certificate_refused});
    std::vector<std::string> sentences;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            const std::string sentence = failure_sentence(c.kind);
            const std::string explained = failure_explanation(error);
            if (c.kind == FailureKind::other) {
                EXPECT_EQ(explained, error.what());
                continue;
            }
            EXPECT_EQ(explained, sentence + "\n" + error.what());
            // Arabic, and free of the marks a reader reads out as words.
            EXPECT_GE(static_cast<unsigned char>(sentence[0]), 0xD8u) << sentence;
            EXPECT_EQ(sentence.find_first_of(":(-%"), std::string::npos) << sentence;
            sentences.push_back(sentence);
        }
    }
    std::sort(sentences.begin(), sentences.end());
    sentences.erase(std::unique(sentences.begin(), sentences.end()), sentences.end());
    EXPECT_EQ(sentences.size(), test::under_wine() ? 5u : 6u) << "one sentence per kind";
    EXPECT_EQ(failure_explanation(std::runtime_error("disk full")), "disk full");
}

TEST_F(AppUpdateServer, DownloadStreamsInChunksWithProgress) {
    const std::string body = pattern(test::INSTALLER_SIZE);
    struct Case {
        const char* path;
        std::uint64_t total;
    };
    for (const Case& c :
         {Case{"/files/zerbavo-1.8.exe", body.size()}, Case{"/chunked/zerbavo-1.8.exe", 0}}) {
        SCOPED_TRACE(c.path);
        reports.clear();
        DownloadOptions o = options();
        o.sha256 = sha256_of(body);
        const fs::path file = download_update(server.url(c.path), "1.8", o);
        EXPECT_EQ(file, updates() / "zerbavo-1.8.exe");
        const std::string stored = read_file(file);
        EXPECT_EQ(stored.size(), body.size());
        EXPECT_TRUE(stored == body);  // a second download replaces the first
        ASSERT_GE(reports.size(), 5u);
        std::uint64_t previous = 0;
        for (const Report& r : reports) {
            EXPECT_GT(r.downloaded, previous);
            EXPECT_LE(r.downloaded - previous, DOWNLOAD_CHUNK_SIZE);
            EXPECT_EQ(r.total, c.total);
            previous = r.downloaded;
        }
        EXPECT_EQ(previous, body.size());
    }
}

TEST_F(AppUpdateServer, ContentLengthCountsOnlyWhenAllDigits) {
    // The HTTP client itself takes both for 12; the size is not announced unless all digits.
    const std::pair<const char*, const char*> headers[] = {{"/plus", "+12"}, {"/suffix", "12abc"}};
    for (const auto& [path, value] : headers) {
        SCOPED_TRACE(value);
        reports.clear();
        const fs::path file = download_update(server.url(path), "1.8", options());
        EXPECT_EQ(read_file(file), "twelve bytes");
        ASSERT_FALSE(reports.empty());
        for (const Report& r : reports) EXPECT_EQ(r.total, 0u);
    }
}

TEST_F(AppUpdateServer, FailedDownloadKeepsThePartialFile) {
    const std::string body = pattern(test::SHORT_SIZE);
    EXPECT_THROW(download_update(server.url("/short.exe"), "1.8", options()), UpdateError);
    EXPECT_EQ(read_file(updates() / "short.exe"), body.substr(0, body.size() / 2));
    try {
        download_update(server.url("/gone.exe"), "1.8", options());
        ADD_FAILURE() << "no error";
    } catch (const UpdateError& error) {
        EXPECT_NE(std::string(error.what()).find("404"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(updates() / "gone.exe"));
}

TEST_F(AppUpdateServer, RefusesWhatIsNotAnAuthenticatedInstaller) {
    const std::string body = pattern(test::SETUP_SIZE);
    DownloadOptions wrong = options();
    wrong.sha256 = sha256_of(body + "x");
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", wrong), UpdateError);
    EXPECT_FALSE(fs::exists(updates() / "setup.exe"));  // the mismatched file is deleted

    EXPECT_THROW(download_update(server.plain_url("/files/setup.exe"), "1.8", options()),
                 UpdateError);
    EXPECT_THROW(download_update(server.url("/to-http.exe"), "1.8", options()), UpdateError);
    EXPECT_FALSE(fs::exists(updates() / "setup.exe"));
    EXPECT_FALSE(fs::exists(updates() / "to-http.exe"));
}

TEST_F(AppUpdateServer, RefusesAServerWhoseCertificateTheSystemDoesNotTrust) {
    if (test::under_wine())
        GTEST_SKIP() << "Wine's Schannel does not check a server's certificate against the "
                        "system's roots (Windows does); with a CA file it does, as above";
    try {
        fetch_update_info(10, server.url("/doc"));
        ADD_FAILURE() << "no error";
    } catch (const UpdateError& error) {
        EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
    }
    DownloadOptions untrusted = options();
    untrusted.ca_bundle.clear();
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", untrusted), UpdateError);
    EXPECT_FALSE(fs::exists(updates() / "setup.exe"));
}

TEST_F(AppUpdateServer, CancellationDeletesTheFile) {
    const std::string body = pattern(test::CANCEL_SIZE);
    CancelEvent before;
    before.set();
    DownloadOptions o = options();
    o.cancel_event = &before;
    EXPECT_THROW(download_update(server.url("/setup.exe"), "1.8", o), UpdateCancelled);
    EXPECT_FALSE(fs::exists(updates() / "setup.exe"));  // not even an empty one
    EXPECT_TRUE(reports.empty());

    // Asked for while the last chunk is written: the complete file goes too.
    CancelEvent late;
    o = options();
    o.cancel_event = &late;
    on_progress = [&](std::uint64_t downloaded, std::uint64_t total) {
        if (downloaded == total) late.set();
    };
    try {
        download_update(server.url("/setup.exe"), "1.8", o);
        ADD_FAILURE() << "not cancelled";
    } catch (const UpdateCancelled& cancelled) {
        EXPECT_STREQ(cancelled.what(), "Download cancelled.");
    }
    EXPECT_EQ(reports.back().downloaded, body.size());
    EXPECT_FALSE(fs::exists(updates() / "setup.exe"));
}

TEST_F(AppUpdateServer, CancellationFromAnotherThreadEndsAStalledDownload) {
    CancelEvent cancel;
    DownloadOptions o = options();
    o.cancel_event = &cancel;
    std::atomic<bool> started{false}, returned{false};
    on_progress = [&](std::uint64_t, std::uint64_t) { started = true; };
    std::thread canceller([&] {
        while (!started && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel.set();
    });
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_THROW(download_update(server.url("/slow.exe"), "1.8", o), UpdateCancelled);
    returned = true;  // also when it failed before the first byte
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(updates() / "slow.exe"));
}

TEST_F(AppUpdateServer, FilesystemFailuresAreUpdateErrors) {
    fs::create_directories(paths::data_path());
    std::ofstream(updates()) << "a file where the folder should be";
    EXPECT_THROW(download_update(server.url("/setup.exe"), "1.8", options()), UpdateError);
    fs::remove(updates());

#ifndef _WIN32
    // A full disk: the partial file (here a link to /dev/full) stays.
    fs::create_directories(updates());
    fs::create_symlink("/dev/full", updates() / "setup.exe");
    try {
        download_update(server.url("/setup.exe"), "1.8", options());
        ADD_FAILURE() << "no error";
    } catch (const UpdateError& error) {
        EXPECT_NE(std::string(error.what()).find("setup.exe"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_symlink(updates() / "setup.exe"));
#endif
}

}  // namespace
}  // namespace zerbavo::app_update
